#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace pelto::pty2 {

// Carries a terminal's output text, end mark and exit code from its worker threads to the
// receiver's thread. Text is gathered until the receiver takes it, so a fast program costs one
// queued call per burst, not one per read. Once detached, everything sent is dropped.
class PtyMailbox {
public:
    PtyMailbox(QObject *receiver, std::function<void()> onOutput, std::function<void()> onExit);

    // Called on the receiver's thread before the receiver goes away.
    void detach();

    void sendText(const QString &text);
    void sendEnd();
    void sendExitCode(int code);

    struct Output {
        QString text;
        bool ended = false;
    };
    Output takeOutput();
    std::optional<int> exitCode() const;

private:
    void notify(const std::function<void()> &call);

    mutable std::mutex mutex_;
    QObject *receiver_;
    std::function<void()> onOutput_;
    std::function<void()> onExit_;
    QString text_;
    bool ended_ = false;
    bool outputNotified_ = false;
    std::optional<int> exitCode_;
};

}  // namespace pelto::pty2
