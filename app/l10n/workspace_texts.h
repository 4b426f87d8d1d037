#pragma once
// The home workspace's keyed texts in both languages side by side: the shortcut table's labels and
// the inspector's panel names, so an entry added in one language cannot be missed in the other.

#include <QString>

namespace pelto {

// The label of a shortcut by the table member's name ("commandPalette"); empty for another name.
QString shortcutLabelText(const QString &name, bool chinese);
// The inspector panel's name by its position in the panel list; empty outside it.
QString inspectorPanelText(int panel, bool chinese);

}  // namespace pelto
