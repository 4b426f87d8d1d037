#pragma once

#include <QWidget>

namespace pelto {

// The start inset that the window's own title-bar buttons take. The window keeps the desktop's
// own title bar on Linux, so nothing inside it is covered: always 0 here.
int windowButtonsInset(const QWidget *context);

// A strip that moves the window when dragged and does the title bar's double-click action (maximise
// or restore) when double-clicked; where the window system can't move windows, it does nothing.
class WindowDragArea : public QWidget {
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPointF pressedAt_;
    bool pressed_ = false;
};

}  // namespace pelto
