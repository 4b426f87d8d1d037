#pragma once

#include <QByteArray>
#include <deque>
#include <memory>
#include <mutex>

namespace pelto::pty2 {

// Feeds a program's input on a thread of its own, so that whoever writes never waits for the
// program to read: bytes are queued in the order they were written and the thread hands them to
// the pseudo-terminal as fast as it takes them. A program that never reads therefore costs
// memory for what is queued, never a blocked caller. Once the writer is closed, or the program's
// side of the terminal hangs up, what is still queued is dropped and the thread ends.
class PtyWriter {
public:
    // Raises PtyError when the thread's wake-up descriptor cannot be made.
    PtyWriter();
    ~PtyWriter();
    PtyWriter(const PtyWriter &) = delete;
    PtyWriter &operator=(const PtyWriter &) = delete;

    // Starts the thread on `fd`, the writer's own duplicate of a non-blocking master, which the
    // thread closes when it ends. Raises std::system_error when no thread can be started; `fd`
    // is then still the caller's.
    static void start(const std::shared_ptr<PtyWriter> &writer, int fd);

    // Queues `bytes` behind what was written before; dropped once the writer is closed.
    void write(QByteArray bytes);
    void close();

private:
    enum class Wait { woken, writable, hungUp };

    void run(int fd);
    Wait wait(int fd, bool forWritable);
    void wake();

    std::mutex mutex_;
    std::deque<QByteArray> queue_;
    // How much of the first queued array the program has already been given.
    qsizetype written_ = 0;
    bool closed_ = false;
    int wakeFd_;
};

}  // namespace pelto::pty2
