#pragma once
// A command the model left running: started on pipes in a process group of its own, with standard
// input closed, it keeps its output for the model (the newest 1 to 2 MiB of characters) and hands
// every piece to its tab's terminal as well. The model reads what is new since its last read,
// optionally waiting for more or for a line that matches a pattern, and stops it with everything
// it started. Everything runs on the thread that made it; output and the end arrive as events.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/cancel_token.h"
#include "agent/runtime/command_sandbox.h"
#include "agent/tools/kill_process_tree.h"
#include "agent/tools/wait_pattern.h"
#include "shared/core/json.h"

namespace pelto {
class ChildProcess;
}

namespace pelto::tools {

class BackgroundProcess : public QObject, public std::enable_shared_from_this<BackgroundProcess> {
    Q_OBJECT
public:
    // Past the first, the output is cut back to the second, so a chatty command costs bounded memory
    // and the cut happens seldom.
    static constexpr qsizetype kOutputLimit = 2'097'152;
    static constexpr qsizetype kKeptOutput = 1'048'576;

    // Made with std::make_shared; start() begins the run once the caller has connected its signals.
    BackgroundProcess(int id, QString command, QString folder, std::optional<CommandSandbox> sandbox);
    ~BackgroundProcess() override;

    void start();

    int id() const { return id_; }
    const QString &command() const { return command_; }
    const QString &folder() const { return folder_; }
    // The command's first line, trimmed.
    QString title() const;
    bool sandboxed() const { return sandbox_.has_value(); }
    QDateTime startedAt() const { return startedAt_; }
    std::optional<QDateTime> endedAt() const { return endedAt_; }
    bool isStartAttemptOver() const { return startAttemptOver_; }
    const std::optional<QString> &error() const { return error_; }
    // None while running; -1 when the command could not start.
    std::optional<int> exitCode() const { return exitCode_; }
    bool isRunning() const { return !exitCode_.has_value(); }
    qint64 processId() const;

    // Waits for the start attempt, then until `until` matches the unread output, the command ends,
    // `wait` passes or `cancel` fires, and returns {processId, running, exitCode?, matched?, output},
    // moving the read position to the end. {error} when the pattern was too slow to search.
    QCoro::Task<Json> read(std::chrono::milliseconds wait = {}, std::shared_ptr<const WaitPattern> until = nullptr,
                           std::shared_ptr<llm::CancelToken> cancel = nullptr);
    // Ends the command's process tree when it still runs, waits up to 5 seconds for the end, then
    // reads without waiting and adds {stopped: true}.
    QCoro::Task<Json> stop();
    // The tab was closed: the command is ended without waiting and its output no longer handled.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    // Text for the tab's terminal, line ends as a terminal wants them.
    void terminalText(const QString &text);
    // What a tab strip shows changed: the start failed or the command ended.
    void tabChanged();
    // New output or the end; wakes waiting reads.
    void outputChanged();
    void startAttemptFinished();
    void exited();

private:
    QCoro::Task<void> run(std::shared_ptr<BackgroundProcess> self);
    QCoro::Task<void> waitForStartAttempt();
    void failStart(const QString &message);
    void onPiece(const QString &piece);
    void finish(int code);
    void endTree();
    QString fullOutput();
    QString unreadText();

    int id_;
    QString command_;
    QString folder_;
    std::optional<CommandSandbox> sandbox_;
    QDateTime startedAt_;
    std::optional<QDateTime> endedAt_;
    bool startAttemptOver_ = false;
    std::optional<QString> error_;
    std::optional<int> exitCode_;
    bool disposed_ = false;
    std::unique_ptr<ChildProcess> process_;
    QStringDecoder outDecoder_{QStringDecoder::Utf8};
    QStringDecoder errDecoder_{QStringDecoder::Utf8};
    QString output_;
    QStringList pending_;
    qsizetype pendingLength_ = 0;
    qint64 dropped_ = 0;
    qint64 readTo_ = 0;
    ProcessTreeMark mark_;
};

}  // namespace pelto::tools
