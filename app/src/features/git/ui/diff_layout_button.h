#pragma once
// The switch between unified and side-by-side diffs that the git screens put in their tool rows:
// one setting for the whole app.

#include "shared/widgets/icon_button.h"

namespace pelto {

class DiffLayoutController;

class DiffLayoutButton : public IconButton {
    Q_OBJECT
public:
    explicit DiffLayoutButton(DiffLayoutController &layout, QWidget *parent = nullptr);

private:
    void follow();

    DiffLayoutController &layout_;
};

}  // namespace pelto
