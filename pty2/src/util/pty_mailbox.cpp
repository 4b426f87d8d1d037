#include "src/util/pty_mailbox.h"

#include <QMetaObject>

namespace pelto::pty2 {

PtyMailbox::PtyMailbox(QObject *receiver, std::function<void()> onOutput,
                       std::function<void()> onExit)
    : receiver_(receiver), onOutput_(std::move(onOutput)), onExit_(std::move(onExit)) {}

void PtyMailbox::detach() {
    std::lock_guard lock(mutex_);
    receiver_ = nullptr;
    text_.clear();
}

// Called with the mutex held, so the receiver cannot be detached and destroyed meanwhile; a call
// still queued when it is destroyed is discarded with it.
void PtyMailbox::notify(const std::function<void()> &call) {
    QMetaObject::invokeMethod(receiver_, call, Qt::QueuedConnection);
}

void PtyMailbox::sendText(const QString &text) {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    text_ += text;
    if (!outputNotified_) {
        outputNotified_ = true;
        notify(onOutput_);
    }
}

void PtyMailbox::sendEnd() {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    ended_ = true;
    if (!outputNotified_) {
        outputNotified_ = true;
        notify(onOutput_);
    }
}

void PtyMailbox::sendExitCode(int code) {
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    exitCode_ = code;
    notify(onExit_);
}

PtyMailbox::Output PtyMailbox::takeOutput() {
    std::lock_guard lock(mutex_);
    outputNotified_ = false;
    Output out{std::move(text_), ended_};
    text_ = QString();
    return out;
}

std::optional<int> PtyMailbox::exitCode() const {
    std::lock_guard lock(mutex_);
    return exitCode_;
}

}  // namespace pelto::pty2
