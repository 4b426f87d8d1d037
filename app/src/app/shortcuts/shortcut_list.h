#pragma once

#include <QWidget>

namespace pelto {

// The app's shortcuts by group: a heading per group, then a row per shortcut with its label and
// the caps of at most its first two combinations, the second one fainter. The shortcuts dialog and
// the settings' keyboard section both show it.
class ShortcutList : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutList(QWidget *parent = nullptr);
};

// A section heading of the list.
class ShortcutHeading : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutHeading(const QString &text, QWidget *parent = nullptr);
};

}  // namespace pelto
