#pragma once
// The main window's native functions, through the runner's `pelto_window_*` entry points. Each entry
// point is looked up once per process; an operation whose entry point is missing does nothing and
// gives its empty answer.

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto {

class NativeWindow {
public:
    // What the clipboard holds for pasting: file paths, or else an image as PNG; never both.
    struct ClipboardAttachments {
        std::optional<QStringList> paths;
        std::optional<QByteArray> png;
    };

    // Shows the window, which the runner keeps hidden until the app has something to show.
    static QCoro::Task<void> show();
    // Starts moving the window with the pointer button that is down.
    static QCoro::Task<void> startDrag();
    // What a double click on the title bar does: maximise, or restore a maximised window.
    static QCoro::Task<void> titleBarDoubleClicked();
    // False also when the entry point is missing.
    static QCoro::Task<bool> isFullScreen();
    static QCoro::Task<void> enterFullScreen();
    static QCoro::Task<void> exitFullScreen();
    static QCoro::Task<ClipboardAttachments> clipboardAttachments();

    // Makes `handler` the one that hears full-screen changes, replacing any earlier one; an empty
    // handler silences them. The runner is told once per process; without its entry point the
    // handler is kept but never called.
    static void listen(std::function<void(bool fullScreen)> handler);
};

}  // namespace pelto
