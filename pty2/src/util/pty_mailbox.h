#pragma once

#include <QString>
#include <mutex>
#include <optional>

namespace pelto::pty2 {

// Carries a terminal's output text, end mark and exit code from its worker threads to the
// owner's thread. Text is gathered until the owner takes it, so a fast program costs one wake-up
// per burst, not one per read. The owner is woken through a descriptor it watches (`wakeFd`),
// which stays open as long as any thread holds the mailbox. Once detached, everything sent is
// dropped.
class PtyMailbox {
public:
    PtyMailbox();
    ~PtyMailbox();
    PtyMailbox(const PtyMailbox &) = delete;
    PtyMailbox &operator=(const PtyMailbox &) = delete;

    // Readable while something waits to be taken; -1 when no descriptor could be made.
    int wakeFd() const { return wakeFd_; }

    // Called by the owner before it goes away.
    void detach();

    void sendText(const QString &text);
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
    void wake();

    std::mutex mutex_;
    int wakeFd_;
    bool detached_ = false;
    bool woken_ = false;
    QString text_;
    bool ended_ = false;
    std::optional<int> exitCode_;
};

}  // namespace pelto::pty2
