#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace pelto::pty2 {

// Carries a terminal's output text, end mark and exit code from its worker threads to the
// owner's thread. Text is gathered until the owner takes it, so a fast program costs one wake-up
// per burst, not one per read. The owner is woken through a descriptor it watches (`wakeFd`),
// which stays open as long as any thread holds the mailbox.
//
// The text held is bounded: while it exceeds `heldTextBound` bytes the reader waits, so a program
// that writes faster than the owner takes blocks in its own writes instead of filling memory.
// Once detached, everything sent is dropped and a waiting reader goes on.
class PtyMailbox {
public:
    // A few megabytes: far more than the owner takes in one turn of its event loop.
    static constexpr qsizetype kHeldTextBound = 4 * 1024 * 1024;

    explicit PtyMailbox(qsizetype heldTextBound = kHeldTextBound);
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
    std::mutex mutex_;
    std::condition_variable roomMade_;
    int wakeFd_;
    bool detached_ = false;
    bool droppingText_ = false;
    bool woken_ = false;
    QString text_;
    bool ended_ = false;
    std::optional<int> exitCode_;
};

}  // namespace pelto::pty2
