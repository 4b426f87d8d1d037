#include "src/util/pty_writer.h"

#include <algorithm>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "src/pty_error.h"
#include "src/util/unix_const.h"
#include "src/util/unix_ffi.h"

namespace pelto::pty2 {

namespace {

// A pseudo-terminal takes a few kilobytes at a time; larger calls only copy more in vain.
constexpr qsizetype kLargestWrite = 64 * 1024;

}  // namespace

PtyWriter::PtyWriter() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0)
        throw PtyError("alloc failed");
}

PtyWriter::~PtyWriter() { ::close(wakeFd_); }

void PtyWriter::start(const std::shared_ptr<PtyWriter> &writer, int fd) {
    std::thread([writer, fd] { writer->run(fd); }).detach();
}

void PtyWriter::write(QByteArray bytes) {
    if (bytes.isEmpty())
        return;
    bool wasIdle = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        wasIdle = queue_.empty();
        queue_.push_back(std::move(bytes));
    }
    // With bytes already queued the thread is writing or waiting for room, and comes back for
    // these by itself.
    if (wasIdle)
        wake();
}

void PtyWriter::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        queue_.clear();
        written_ = 0;
    }
    wake();
}

void PtyWriter::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void PtyWriter::run(int fd) {
    try {
        UnixFfi &ffi = UnixFfi::instance();
        for (;;) {
            QByteArray next;
            qsizetype from = 0;
            {
                std::lock_guard lock(mutex_);
                if (closed_)
                    break;
                if (!queue_.empty()) {
                    next = queue_.front();
                    from = written_;
                }
            }
            if (next.isEmpty()) {
                wait(fd, false);
                continue;
            }
            const qsizetype length = std::min(next.size() - from, kLargestWrite);
            const ssize_t n = ffi.write(fd, next.constData() + from, static_cast<size_t>(length));
            if (n > 0) {
                std::lock_guard lock(mutex_);
                // Only closing empties the queue, so the first array is still the one written.
                if (!closed_ && (written_ += n) == queue_.front().size()) {
                    queue_.pop_front();
                    written_ = 0;
                }
                continue;
            }
            if (n == -consts.eintr)
                continue;
            if (n == -consts.eagain && wait(fd, true) != Wait::hungUp)
                continue;
            // Nobody is left to read what is queued.
            break;
        }
    } catch (const std::exception &) {
        // A failing library call ends the input like a hang-up does.
    }
    close();
    ::close(fd);
}

PtyWriter::Wait PtyWriter::wait(int fd, bool forWritable) {
    // The master is only watched while bytes wait for room: its hang-up would otherwise wake an
    // idle writer again and again. An idle writer learns of it from its next write.
    pollfd p[2] = {{wakeFd_, consts.pollin, 0}, {fd, consts.pollout, 0}};
    const int ready = UnixFfi::instance().poll(p, forWritable ? 2 : 1, -1);
    if (ready == -consts.eintr)
        return Wait::woken;
    if (ready < 0)
        return Wait::hungUp;
    if (p[0].revents & consts.pollin) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        return Wait::woken;
    }
    // A hung-up master never takes anything again, even where it also reports room.
    if (p[1].revents & (consts.pollhup | consts.pollerr | consts.pollnval))
        return Wait::hungUp;
    return Wait::writable;
}

}  // namespace pelto::pty2
