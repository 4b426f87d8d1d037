#include "shared/widgets/window_drag_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace pelto {

int windowButtonsInset(const QWidget *) { return 0; }

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressedAt_ = event->position();
    }
    event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_)
        return;
    if ((event->position() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    if (QWindow *window = this->window()->windowHandle())
        window->startSystemMove();
    event->accept();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event) {
    pressed_ = false;
    QWidget *top = window();
    if (top->isFullScreen())
        return;
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    event->accept();
}

}  // namespace pelto
