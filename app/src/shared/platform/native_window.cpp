/*
 * Runs each window operation as one request through `AppNative`. A public method looks its entry
 * point up once, in a static local, and hands it to `ask`, either directly or through `perform`
 * when the reply's content does not matter. Full-screen changes travel the other way: the runner
 * calls `fullScreenChanged`, which moves to the UI thread and calls the handler that `listen`
 * stored last.
 */
#include "shared/platform/native_window.h"

#include "shared/platform/app_native.h"

namespace pelto {

namespace {

// Gives the reply, or nothing when the entry point is missing.
QCoro::Task<std::optional<NativeReply>> ask(NativeRequestEntry entry) {
    if (!entry)
        co_return std::nullopt;
    // These entry points take nothing but the id and the callback, so the arena stays unused.
    const AppNative::Body body = [entry](std::int64_t id, NativeReplyCallback done, NativeArena &) { entry(id, done); };
    auto awaited = AppNative::call(body);
    NativeReply reply = co_await awaited;
    co_return std::optional<NativeReply>(std::move(reply));
}

// Drops the reply but not a failure: an exception from the request passes through `co_await` to
// the caller.
QCoro::Task<void> perform(NativeRequestEntry entry) {
    auto asked = ask(entry);
    co_await asked;
}

// No lock guards the handler. `fullScreenChanged` reads it on the UI thread, so `listen` has to be
// called there as well.
std::function<void(bool)> &fullScreenHandler() {
    static std::function<void(bool)> handler;
    return handler;
}

void fullScreenChanged(bool fullScreen) {
    // The handler is looked up when the queued call runs, not when the change is reported, so one
    // replaced or cleared in between no longer hears it.
    AppNative::toUiThread([fullScreen] {
        if (const auto &handler = fullScreenHandler())
            handler(fullScreen);
    });
}

}  // namespace

QCoro::Task<void> NativeWindow::show() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_show");
    return perform(entry);
}

QCoro::Task<void> NativeWindow::startDrag() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_start_drag");
    return perform(entry);
}

QCoro::Task<void> NativeWindow::titleBarDoubleClicked() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_title_bar_double_clicked");
    return perform(entry);
}

QCoro::Task<bool> NativeWindow::isFullScreen() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_is_full_screen");
    auto awaited = ask(entry);
    const std::optional<NativeReply> reply = co_await awaited;
    // Anything but a JSON `true` counts as false: a missing entry point, no value, or a value of
    // another type such as 1.
    co_return reply && reply->value.is_boolean() && reply->value.get<bool>();
}

QCoro::Task<void> NativeWindow::enterFullScreen() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_enter_full_screen");
    return perform(entry);
}

QCoro::Task<void> NativeWindow::exitFullScreen() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_exit_full_screen");
    return perform(entry);
}

QCoro::Task<NativeWindow::ClipboardAttachments> NativeWindow::clipboardAttachments() {
    static const NativeRequestEntry entry = AppNative::request("pelto_window_clipboard_attachments");
    auto awaited = ask(entry);
    const std::optional<NativeReply> reply = co_await awaited;
    ClipboardAttachments attachments;
    if (!reply)
        co_return attachments;
    const Json &value = reply->value;
    if (value.is_object()) {
        const auto paths = value.find("paths");
        if (paths != value.end() && paths->is_array()) {
            QStringList texts;
            for (const Json &path : *paths)
                if (path.is_string())
                    texts.append(path.get<QString>());
            // Set for any list, even one without texts: `[3]` gives an empty list, whereas a
            // missing `paths` leaves none.
            attachments.paths = texts;
        }
    }
    attachments.png = reply->bytes;
    co_return attachments;
}

void NativeWindow::listen(std::function<void(bool)> handler) {
    // Stored before the registration below, so that a change reported right after it already finds
    // the handler.
    fullScreenHandler() = std::move(handler);
    // The initialiser of a static local runs on the first call only, so later calls just replace
    // the handler. A failed lookup is remembered too and not tried again.
    static const bool registered = [] {
        using Listen = void (*)(void (*)(bool));
        const auto entry = reinterpret_cast<Listen>(AppNative::symbol("pelto_window_listen"));
        if (entry)
            entry(&fullScreenChanged);
        return entry != nullptr;
    }();
    Q_UNUSED(registered);
}

}  // namespace pelto
