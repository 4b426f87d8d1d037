#include "src/util/pty_mailbox.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelto::pty2 {

PtyMailbox::PtyMailbox() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PtyMailbox::~PtyMailbox() {
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void PtyMailbox::detach() {
    std::lock_guard lock(mutex_);
    detached_ = true;
    text_.clear();
}

// Called with the mutex held; one wake-up stands for everything sent until the next take.
void PtyMailbox::wake() {
    if (woken_ || wakeFd_ < 0)
        return;
    woken_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PtyMailbox::sendText(const QString &text) {
    std::lock_guard lock(mutex_);
    if (detached_)
        return;
    text_ += text;
    wake();
}

void PtyMailbox::sendEnd() {
    std::lock_guard lock(mutex_);
    if (detached_)
        return;
    ended_ = true;
    wake();
}

void PtyMailbox::sendExitCode(int code) {
    std::lock_guard lock(mutex_);
    if (detached_)
        return;
    exitCode_ = code;
    wake();
}

PtyMailbox::Delivery PtyMailbox::take() {
    std::lock_guard lock(mutex_);
    if (woken_ && wakeFd_ >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
    }
    woken_ = false;
    Delivery delivery{std::move(text_), ended_, exitCode_};
    text_ = QString();
    return delivery;
}

}  // namespace pelto::pty2
