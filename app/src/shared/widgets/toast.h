#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace pelto {

struct ToastOptions {
    QString actionLabel;
    std::function<void()> onAction;
    std::chrono::milliseconds duration{4000};
    // With an action: the app's undo key (Ctrl+Z) runs it while the toast shows.
    bool undo = false;
};

// Shows `message` as the one toast of the context's window for the duration; a new toast first
// removes the one on screen.
void showToast(QWidget *context, const QString &message, const ToastOptions &options = {});

// The toast on the context's window, if any (for tests and for callers that replace it).
QWidget *currentToast(QWidget *context);

}  // namespace pelto
