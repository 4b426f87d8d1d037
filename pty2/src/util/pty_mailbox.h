#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace pelto::pty2 {

// Carries a terminal's output text, end mark and exit code from its worker threads to the
// owner's thread. Text is gathered until the owner takes it. The owner is woken through a
// descriptor it watches (`wakeFd`), which stays open as long as any thread holds the mailbox.
//
// Two limits keep a fast program from swamping the owner. Wake-ups are paced: output after a
// quiet spell wakes the owner at once, but while output streams the owner is woken at most once
// per `kWakePace`, so it handles a few large deliveries instead of one per read. And the text
// held is bounded: while it exceeds `heldTextBound` bytes the reader waits, so a program that
// writes faster than the owner takes blocks in its own writes instead of filling memory.
// Once detached, everything sent is dropped and a waiting reader goes on.
class PtyMailbox {
public:
    using Clock = std::chrono::steady_clock;
    // A few megabytes: far more than the owner takes in one turn of its event loop.
    static constexpr qsizetype kHeldTextBound = 4 * 1024 * 1024;
    static constexpr Clock::duration kWakePace = std::chrono::milliseconds(2);

    explicit PtyMailbox(qsizetype heldTextBound = kHeldTextBound, std::function<Clock::time_point()> now = &Clock::now);
    ~PtyMailbox();
    PtyMailbox(const PtyMailbox &) = delete;
    PtyMailbox &operator=(const PtyMailbox &) = delete;

    // Readable while something waits to be taken; -1 when no descriptor could be made.
    int wakeFd() const { return wakeFd_; }

    // Called by the owner before it goes away.
    void detach();
    // The owner no longer wants text: what is held and what comes later is dropped.
    void dropText();

    // Waits while the mailbox holds more text than its bound, then adds `text`.
    void sendText(QString text);
    // Milliseconds until a wake-up held back by the pace is due; -1 when none is.
    int msUntilDeferredWake();
    // Performs a held-back wake-up whose time has come.
    void wakeIfDue();
    void sendEnd();
    void sendExitCode(int code);

    struct Delivery {
        QString text;
        bool ended = false;
        std::optional<int> exitCode;
    };
    // Everything that arrived since the last call; clears the wake-up.
    Delivery take();

private:
    qsizetype heldBytesLocked() const { return text_.size() * qsizetype(sizeof(QChar)); }
    void wakeLocked();

    const qsizetype heldTextBound_;
    const std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::condition_variable roomMade_;
    int wakeFd_;
    bool detached_ = false;
    bool droppingText_ = false;
    bool woken_ = false;
    bool wakeDeferred_ = false;
    Clock::time_point lastWake_{};
    QString text_;
    bool ended_ = false;
    std::optional<int> exitCode_;
};

}  // namespace pelto::pty2
