#include "src/util/pty_mailbox.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelto::pty2 {

PtyMailbox::PtyMailbox(qsizetype heldTextBound)
    : heldTextBound_(heldTextBound), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PtyMailbox::~PtyMailbox() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void PtyMailbox::detach() {
    {
        std::lock_guard lock(mutex_);
        detached_ = true;
        text_.clear();
    }
    roomMade_.notify_all();
}

void PtyMailbox::dropText() {
    {
        std::lock_guard lock(mutex_);
        droppingText_ = true;
        text_.clear();
    }
    roomMade_.notify_all();
}

// One wake-up stands for everything sent until the next take.
void PtyMailbox::wakeLocked() {
    if (woken_ || wakeFd_ < 0)
        return;
    woken_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PtyMailbox::sendText(QString text) {
    std::unique_lock lock(mutex_);
    const auto refused = [this] { return detached_ || droppingText_; };
    if (!refused() && heldBytesLocked() > heldTextBound_) {
        // The owner has to hear of the text it is to take before the reader waits for that.
        wakeLocked();
        roomMade_.wait(lock, [&] { return refused() || heldBytesLocked() <= heldTextBound_; });
    }
    if (refused())
        return;
    if (text_.isEmpty())
        text_ = std::move(text);
    else
        text_ += text;
    wakeLocked();
}

void PtyMailbox::sendEnd() {
    std::lock_guard lock(mutex_);
    if (detached_)
        return;
    ended_ = true;
    wakeLocked();
}

void PtyMailbox::sendExitCode(int code) {
    std::lock_guard lock(mutex_);
    if (detached_)
        return;
    exitCode_ = code;
    wakeLocked();
}

PtyMailbox::Delivery PtyMailbox::take() {
    Delivery delivery;
    {
        std::lock_guard lock(mutex_);
        if (woken_ && wakeFd_ >= 0) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        woken_ = false;
        delivery = {std::move(text_), ended_, exitCode_};
        text_ = QString();
    }
    roomMade_.notify_all();
    return delivery;
}

}  // namespace pelto::pty2
