// The window's native entry points, exported from the executable under fixed names with C linkage:
// the app looks each one up by name in its own process. Each request does its work on the main
// thread and answers once.

#include <QJsonArray>
#include <QJsonObject>
#include <QWindow>

#include "main_window.h"
#include "native_request.h"

using runner::MainWindow;
using runner::NativeRequest;
using runner::ReplyCallback;
using runner::runOnMain;

#define PELTO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs `act` on the window, if there is one, then answers with no value.
template <typename Act>
void onWindow(std::int64_t id, ReplyCallback done, Act act) {
    const NativeRequest request{id, done};
    runOnMain([request, act] {
        if (MainWindow *window = MainWindow::current())
            act(*window);
        request.succeed();
    });
}

}  // namespace

PELTO_EXPORT void pelto_window_show(std::int64_t id, ReplyCallback done) {
    onWindow(id, done, [](MainWindow &window) { window.reveal(); });
}

PELTO_EXPORT void pelto_window_start_drag(std::int64_t id, ReplyCallback done) {
    // The window system takes the move from the pointer press that is being handled.
    onWindow(id, done, [](MainWindow &window) {
        if (QWindow *handle = window.windowHandle())
            handle->startSystemMove();
    });
}

PELTO_EXPORT void pelto_window_title_bar_double_clicked(std::int64_t id, ReplyCallback done) {
    onWindow(id, done, [](MainWindow &window) { window.titleBarDoubleClicked(); });
}

PELTO_EXPORT void pelto_window_is_full_screen(std::int64_t id, ReplyCallback done) {
    const NativeRequest request{id, done};
    runOnMain([request] {
        MainWindow *window = MainWindow::current();
        request.succeed(window && window->isFullScreen());
    });
}

PELTO_EXPORT void pelto_window_enter_full_screen(std::int64_t id, ReplyCallback done) {
    onWindow(id, done, [](MainWindow &window) { window.setFullScreen(true); });
}

PELTO_EXPORT void pelto_window_exit_full_screen(std::int64_t id, ReplyCallback done) {
    onWindow(id, done, [](MainWindow &window) { window.setFullScreen(false); });
}

PELTO_EXPORT void pelto_window_clipboard_attachments(std::int64_t id, ReplyCallback done) {
    const NativeRequest request{id, done};
    runOnMain([request] {
        const MainWindow::Attachments attachments = MainWindow::clipboardAttachments();
        if (!attachments.paths.isEmpty())
            request.succeed(QJsonObject{{QStringLiteral("paths"), QJsonArray::fromStringList(attachments.paths)}});
        else
            request.succeed(QJsonValue(), attachments.png);
    });
}

PELTO_EXPORT void pelto_window_listen(void (*listener)(bool)) {
    runOnMain([listener] { MainWindow::setFullScreenListener(listener); });
}
