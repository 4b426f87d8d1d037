#pragma once
// The view options of the git tool row: a small button whose menu shows changed files as a tree
// or as a list, the current choice checked.

#include "shared/widgets/icon_button.h"

class QMenu;

namespace pelto {

class GitFileListLayoutController;

class GitFileListLayoutButton : public IconButton {
    Q_OBJECT
public:
    explicit GitFileListLayoutButton(GitFileListLayoutController &layout, QWidget *parent = nullptr);

    // The menu as it would open now; the caller owns it.
    QMenu *makeMenu();

private:
    GitFileListLayoutController &layout_;
};

}  // namespace pelto
