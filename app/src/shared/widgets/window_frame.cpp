/*
 * Wraps the content and keeps one flag, whether the window fills the screen. The flag is fed by a
 * listener and by one question asked at construction; both go through setFillsScreen(), which
 * signals only real changes. Views below reach it by walking up to the frame.
 */
#include "shared/widgets/window_frame.h"

#include "shared/platform/native_window.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pelto {

namespace {

QCoro::Task<void> showWindow() {
    try {
        auto awaited = NativeWindow::show();
        co_await awaited;
    } catch (const std::exception &) {
        // The runner shows the window by itself a moment later.
    }
}

QCoro::Task<void> askFullScreen(QPointer<WindowFrame> frame, std::function<void(bool)> answer) {
    try {
        auto awaited = NativeWindow::isFullScreen();
        const bool full = co_await awaited;
        // The frame may be destroyed while the coroutine is suspended, so the pointer is checked
        // only after the await.
        if (frame)
            answer(full);
    } catch (const std::exception &) {
        // The state stays as it is until the runner reports a change.
    }
}

}  // namespace

WindowFrame::WindowFrame(QWidget *child, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    const QPointer<WindowFrame> self(this);
    NativeWindow::listen([self](bool full) {
        if (!self)
            return;
        self->reported_ = true;
        self->setFillsScreen(full);
    });
    // The answer can arrive after a report. If true was reported and an older false came in later,
    // it would undo the newer state, so it is dropped once reported_ is set.
    askFullScreen(self, [self](bool full) {
        if (!self->reported_)
            self->setFillsScreen(full);
    });
    // A zero timer fires only when the event loop runs, after the code building the window has
    // returned; with the frame as context it does not fire once the frame is gone.
    QTimer::singleShot(0, this, [] { showWindow(); });
}

WindowFrame::~WindowFrame() { NativeWindow::listen({}); }

WindowFrame *WindowFrame::of(const QWidget *context) {
    for (const QWidget *w = context; w; w = w->parentWidget())
        if (auto *frame = qobject_cast<const WindowFrame *>(w))
            return const_cast<WindowFrame *>(frame);
    return nullptr;
}

void WindowFrame::setFillsScreen(bool fillsScreen) {
    if (fillsScreen_ == fillsScreen)
        return;
    fillsScreen_ = fillsScreen;
    emit fillsScreenChanged(fillsScreen);
}

bool windowFillsScreen(const QWidget *context) {
    const WindowFrame *frame = WindowFrame::of(context);
    return frame && frame->fillsScreen();
}

}  // namespace pelto
