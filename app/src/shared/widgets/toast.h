#pragma once
// Toasts: short messages at the top of the window, with an optional action. One is shown at a time
// in the whole app; a new one replaces the one on screen at once. The newest toast with an undo
// action answers the undo key.

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace pelto {

struct ToastOptions {
    // The action's button shows only when both the label and the action are given.
    QString actionLabel;
    std::function<void()> onAction;
    std::chrono::milliseconds duration{4000};
    // With an action: the undo key (Ctrl+Z) runs it while the toast shows, unless a focused control
    // takes the key for its own undo.
    bool undo = false;
};

// Shows `message` at the top of the context's window for the duration; the pointer resting on the
// toast holds it, and leaving starts the full duration again.
void showToast(QWidget *context, const QString &message, const ToastOptions &options = {});

// Runs the action of the current undo toast once and dismisses it; false when there is none, or it
// is already going.
bool undoFromToast();

// The toast on the context's window, if any, also while it fades out.
QWidget *currentToast(QWidget *context);

}  // namespace pelto
