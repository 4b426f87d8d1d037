#pragma once
// Shift+Enter inside a Markdown list item or quote goes on with the list as an editor for Markdown
// does: the same bullet, the next number, a new empty check box, the same quote markers. On an item
// that holds nothing the list ends, or steps out one level. Knows nothing of the message box: it
// maps the box's value to the value after the key, or none for a plain line break.

#include <QRegularExpressionMatch>
#include <optional>

#include "features/chat/ui/composer/composer_state.h"

namespace pelto {

std::optional<ComposerValue> continueMarkdownList(const ComposerValue &value);

// The marker of the item after the one `match` found on its line (a match of the list-item
// alternative): the same bullet or the next number (the same with `sameNumber`), an empty check box
// when the item had one, and one blank.
QString nextMarker(const QRegularExpressionMatch &match, bool sameNumber = false);

}  // namespace pelto
