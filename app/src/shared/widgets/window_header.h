#pragma once

#include <QList>

#include "shared/widgets/window_drag_area.h"

class QHBoxLayout;

namespace pelto {

class IconButton;

// What the window's two headers share: a 52 px drag surface with a back button for pages that can be
// left and actions at the end. Each header lays out its own row.
class WindowHeader : public WindowDragArea {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    void setActions(const QList<QWidget *> &actions);
    // Whether the page can be left: shows the back button where the header has room for it.
    void setCanGoBack(bool canGoBack);

    QSize sizeHint() const override { return {WindowDragArea::sizeHint().width(), kHeight}; }
    // A narrow window cuts the title rather than growing to fit the header.
    QSize minimumSizeHint() const override { return {0, kHeight}; }

signals:
    void backRequested();

protected:
    explicit WindowHeader(QWidget *parent);
    // Lays the row out again from the current parts; a header calls it last in its constructor.
    virtual void relayout() = 0;
    void changeEvent(QEvent *event) override;

    QHBoxLayout *row_;
    IconButton *back_;
    QList<QWidget *> actions_;
    bool canGoBack_ = false;
};

}  // namespace pelto
