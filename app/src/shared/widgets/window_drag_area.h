#pragma once

#include <QWidget>

namespace pelto {

// The room a header leaves at its start for the window's own buttons: none where a
// WindowButtonsScope says so or while the window fills the screen, else the width of the buttons
// over the app's corner. The window keeps the desktop's own title bar on Linux, which holds its
// buttons, so nothing inside the window is covered and the width is 0.
int windowButtonsInset(const QWidget *context);

// A strip that moves the window when dragged and does the title bar's double-click action (maximise
// or restore) when double-clicked, both through the runner. Without the runner's window functions it
// does nothing. Children laid over it take their own clicks; its empty parts drag.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointF pressedAt_;
    bool pressed_ = false;
};

}  // namespace pelto
