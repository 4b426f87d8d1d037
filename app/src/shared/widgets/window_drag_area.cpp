#include "shared/widgets/window_drag_area.h"

#include "shared/platform/native_window.h"
#include "shared/widgets/window_buttons_scope.h"
#include "shared/widgets/window_frame.h"

#include <QApplication>
#include <QMouseEvent>

namespace pelto {

namespace {

// The width the window's buttons take over the app's corner where the app draws the title bar.
constexpr int kWindowButtonsWidth = 0;

// The window functions answer nothing worth waiting for, and a failure leaves the window as it is.
QCoro::Task<void> ignoringFailure(QCoro::Task<void> task) {
    try {
        co_await task;
    } catch (const std::exception &) {
    }
}

}  // namespace

int windowButtonsInset(const QWidget *context) {
    if (!WindowButtonsScope::applies(context) || windowFillsScreen(context))
        return 0;
    return kWindowButtonsWidth;
}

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
    // The runner starts the move while this event is still being handled, as the window system wants.
    ignoringFailure(NativeWindow::startDrag());
    event->accept();
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event) {
    pressed_ = false;
    event->accept();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event) {
    pressed_ = false;
    ignoringFailure(NativeWindow::titleBarDoubleClicked());
    event->accept();
}

}  // namespace pelto
