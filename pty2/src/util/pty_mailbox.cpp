/*
 * Gathers what other threads send and hands it over in one piece, with mutex_ guarding all the
 * state that changes. sendText appends to text_ and either signals the eventfd or marks the
 * wake-up as deferred. No timer runs here, so some thread has to ask msUntilDeferredWake how long
 * to sleep and then call wakeIfDue. take empties the held text, resets the signal and lets waiting
 * senders go on.
 */
#include "src/util/pty_mailbox.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelto::pty2 {

PtyMailbox::PtyMailbox(qsizetype heldTextBound, std::function<Clock::time_point()> now)
    : heldTextBound_(heldTextBound), now_(std::move(now)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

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
    wakeDeferred_ = false;
    if (woken_ || wakeFd_ < 0)
        return;
    woken_ = true;
    lastWake_ = now_();
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PtyMailbox::sendText(QString text) {
    std::unique_lock lock(mutex_);
    const auto refused = [this] { return detached_ || droppingText_; };
    // The bound is tested before adding, so one piece can overshoot it: with a bound of 1000
    // bytes, 1000 held bytes still admit 100 characters and leave 1200.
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
    if (woken_)
        return;
    if (now_() - lastWake_ >= kWakePace)
        wakeLocked();
    else
        wakeDeferred_ = true;
}

int PtyMailbox::msUntilDeferredWake() {
    std::lock_guard lock(mutex_);
    if (!wakeDeferred_ || woken_)
        return -1;
    const auto left = lastWake_ + kWakePace - now_();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounding down would turn 1.5 ms into 1, and wakeIfDue would then find the wake-up not yet
    // due.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void PtyMailbox::wakeIfDue() {
    std::lock_guard lock(mutex_);
    if (wakeDeferred_ && now_() - lastWake_ >= kWakePace)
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
        wakeDeferred_ = false;
        // ended_ and exitCode_ are copied and stay set, so later deliveries repeat them.
        delivery = {std::move(text_), ended_, exitCode_};
        // A moved-from QString has no promised content, and sendText counts on text_ being empty
        // here.
        text_ = QString();
    }
    roomMade_.notify_all();
    return delivery;
}

}  // namespace pelto::pty2
