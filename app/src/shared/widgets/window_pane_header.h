#pragma once

#include "shared/widgets/window_header.h"

namespace pelto {

// The header of a pane: a back button when the pane can be left, the title on one line (cut with an
// ellipsis when it does not fit), then the actions. Its empty parts drag the window.
class WindowPaneHeader : public WindowHeader {
    Q_OBJECT
public:
    explicit WindowPaneHeader(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

protected:
    void relayout() override;

private:
    class ElidedTitle *title_;
};

}  // namespace pelto
