/*
 * Runs one shell command in the background for the model, showing its output in a terminal tab and
 * keeping it for later reads. start() launches the coroutine run(), which prepares sandbox and
 * environment, starts the child and ends in finish() or failStart(). Output comes in through
 * onPiece(), is joined when needed by fullOutput(), and is handed out by read() from where the
 * last read stopped. Positions count from the start of the whole output, with dropped_ telling how
 * much was cut from the front. The object must be owned by a shared_ptr before start(), read() or
 * stop() is called.
 */
#include "agent/tools/background_process.h"

#include <QFileInfo>
#include <QTimer>
#include <cstring>
#include <qcoro/qcorosignal.h>

#include "agent/runtime/sandbox_placeholders.h"
#include "agent/tools/process_helpers.h"
#include "agent/tools/terminal_command.h"
#include "agent/tools/truncating_output.h"
#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"

namespace pelto::tools {

namespace {

// A background command has no time limit of its own; the child process wants one, and its timer
// counts milliseconds in an int.
constexpr std::chrono::hours kNoLimit{24 * 24};

// Pairs are reduced to \n first so they don't end up as \r\r\n: "a\r\nb\n" becomes "a\nb\n" and
// then "a\r\nb\r\n".
QString terminalLineEnds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Waits until one of the connected signals fires or `limit` passes. Restarting the timer with no
// time left turns every wake-up into its one timeout, which the caller awaits.
class Wake {
public:
    explicit Wake(std::chrono::milliseconds limit) {
        timer_.setSingleShot(true);
        timer_.start(limit);
    }
    template <typename Sender, typename Signal>
    void on(Sender *sender, Signal signal) {
        // The timer is the context object, so the connection ends with the Wake. Several signals
        // before the timeout just restart the timer and still give one wake-up.
        QObject::connect(sender, signal, &timer_, [this] { timer_.start(0); });
    }
    QTimer &timer() { return timer_; }

private:
    QTimer timer_;
};

}  // namespace

BackgroundProcess::BackgroundProcess(int id, QString command, QString folder, std::optional<CommandSandbox> sandbox)
    : id_(id), command_(std::move(command)), folder_(std::move(folder)), sandbox_(std::move(sandbox)),
      startedAt_(QDateTime::currentDateTime()), mark_(ProcessTreeMark::next()) {}

BackgroundProcess::~BackgroundProcess() = default;

void BackgroundProcess::start() {
    // Kept alive by its own run until the command has ended.
    QCoro::Task<void> running = run(shared_from_this());
}

QString BackgroundProcess::title() const { return command_.section(u'\n', 0, 0).trimmed(); }

// -1 until run() has created the process; endTree() relies on that to do nothing then.
qint64 BackgroundProcess::processId() const { return process_ ? process_->processId() : -1; }

void BackgroundProcess::failStart(const QString &message) {
    error_ = message;
    exitCode_ = -1;
    endedAt_ = QDateTime::currentDateTime();
    emit exited();
    emit terminalText(QStringLiteral("Couldn't start the command: ") + message + QStringLiteral("\r\n"));
    // Set before the signal, so a caller arriving later sees the flag and doesn't wait for a
    // signal that has already gone.
    startAttemptOver_ = true;
    emit startAttemptFinished();
    if (!disposed_) {
        emit outputChanged();
        emit tabChanged();
    }
}

// The self parameter lives in the coroutine's frame and holds the object across each suspension,
// even when the tab lets go of it.
QCoro::Task<void> BackgroundProcess::run(std::shared_ptr<BackgroundProcess> self) {
    if (sandbox_) {
        QCoro::Task<bool> probing = sandboxCanRun(sandbox_->executable);
        if (!co_await probing) {
            failStart(noSandboxText());
            co_return;
        }
    }
    QCoro::Task<QMap<QString, QString>> resolving = modelCommandEnvironment();
    QMap<QString, QString> additions = co_await resolving;
    // The mark goes into the command's environment, which its children inherit, and endTree()
    // passes the same mark to killProcessTree.
    additions.insert(mark_.name, mark_.value);
    // The search path the command will get, or the app's own when the additions have none. This
    // has to come before commandInvocation, which takes the sandbox.
    if (sandbox_)
        sandbox_ = sandbox_->withSearchPath(additions.value(QStringLiteral("PATH"), qEnvironmentVariable("PATH")));
    const ProgramInvocation invocation = commandInvocation(command_, sandbox_ ? &*sandbox_ : nullptr);

    ChildProcessRequest request = invocationRequest(invocation, folder_, additions);
    // 576 hours are 2,073,600,000 ms, just below the int limit of 2,147,483,647.
    request.timeout = kNoLimit;
    // A server's helper may hold the pipes open after the command itself ended.
    request.outputEndWait = std::chrono::seconds(1);
    // One decoder per stream, since a character split between two chunks must not be completed
    // with bytes from the other stream.
    request.onOutput = [this](QByteArrayView chunk, bool errorStream) {
        onPiece((errorStream ? errDecoder_ : outDecoder_).decode(chunk));
    };

    std::optional<SandboxLease> lease;
    if (sandbox_) {
        lease.emplace(*sandbox_);
        QCoro::Task<void> noting = lease->noted();
        co_await noting;
    }
    process_ = std::make_unique<ChildProcess>(std::move(request));
    // Set up before start(), so an end that comes before the co_await further down isn't missed.
    auto finished = qCoro(process_.get(), &ChildProcess::finished);
    process_->start();
    // Finished right after start() means the program could not be started, and startError says
    // why.
    if (process_->isFinished()) {
        const ChildProcessOutcome outcome = process_->takeOutcome();
        failStart(QStringLiteral("Couldn't start %1: %2.")
                      .arg(invocation.program, QString::fromLocal8Bit(std::strerror(outcome.startError))));
        co_return;
    }
    startAttemptOver_ = true;
    emit startAttemptFinished();
    // dispose() may have come during the awaits above, when there was no process to end, so it is
    // made up for here.
    if (disposed_) {
        endTree();
    } else {
        emit terminalText(QStringLiteral("\x1b[2m$ ") + command_ + QStringLiteral("\x1b[0m\r\n"));
    }
    co_await finished;
    if (lease)
        lease->release();
    const ChildProcessOutcome outcome = process_->takeOutcome();
    finish(outcome.exitCode);
}

void BackgroundProcess::finish(int code) {
    exitCode_ = code;
    endedAt_ = QDateTime::currentDateTime();
    // Sent even after dispose(), as a stop() in progress waits for it.
    emit exited();
    if (disposed_)
        return;
    emit terminalText(QStringLiteral("\r\n\x1b[2m[exited %1]\x1b[0m\r\n").arg(code));
    emit outputChanged();
    emit tabChanged();
}

void BackgroundProcess::onPiece(const QString &piece) {
    if (disposed_ || piece.isEmpty())
        return;
    pending_.append(piece);
    pendingLength_ += piece.size();
    // Keeps the last kKeptOutput characters and adds the rest to dropped_. With a limit of 100 and
    // 60 kept, say, 110 characters lose their first 50.
    if (output_.size() + pendingLength_ > kOutputLimit) {
        const QString whole = fullOutput();
        const qsizetype cut = whole.size() - kKeptOutput;
        output_ = whole.mid(cut);
        dropped_ += cut;
    }
    emit terminalText(terminalLineEnds(piece));
    emit outputChanged();
}

// Pieces are gathered in pending_ and joined here in one go, with pendingLength_ as their total
// size. Afterwards output_ alone holds everything kept.
QString BackgroundProcess::fullOutput() {
    if (!pending_.isEmpty()) {
        output_.reserve(output_.size() + pendingLength_);
        for (const QString &piece : std::as_const(pending_))
            output_ += piece;
        pending_.clear();
        pendingLength_ = 0;
    }
    return output_;
}

QString BackgroundProcess::unreadText() {
    const QString whole = fullOutput();
    // With readTo_ at 70 and dropped_ at 50, reading goes on at 20. With readTo_ at 30 the result
    // would be -20, so it starts at 0 with the oldest text still kept.
    const qint64 from = std::clamp<qint64>(readTo_ - dropped_, 0, whole.size());
    return whole.mid(from);
}

QCoro::Task<void> BackgroundProcess::waitForStartAttempt() {
    if (!startAttemptOver_) {
        auto over = qCoro(this, &BackgroundProcess::startAttemptFinished);
        co_await over;
    }
}

QCoro::Task<Json> BackgroundProcess::read(std::chrono::milliseconds wait, std::shared_ptr<const WaitPattern> until,
                                          std::shared_ptr<llm::CancelToken> cancel) {
    // The tab may be closed while a read waits; the read still answers from what it kept.
    const std::shared_ptr<BackgroundProcess> self = shared_from_this();
    QCoro::Task<void> starting = waitForStartAttempt();
    co_await starting;
    // Counted from the end of the start attempt, so a slow start doesn't use up the wait. A
    // negative wait counts as none.
    const auto deadline = std::chrono::steady_clock::now() + std::max(wait, std::chrono::milliseconds(0));
    // Without a pattern there is nothing to search for, and the loop runs until the time is up,
    // the command ends or the read is cancelled.
    bool matched = !until;
    while (true) {
        if (!matched) {
            // The whole unread text is searched again after each wake-up, so a match spread over
            // several pieces is found. An early return for a slow pattern leaves readTo_ alone,
            // and the next read gets the same text.
            QCoro::Task<WaitPattern::Outcome> searching = until->searchIn(unreadText());
            const WaitPattern::Outcome outcome = co_await searching;
            if (outcome == WaitPattern::Outcome::tooSlow)
                co_return Json{{"error", WaitPattern::tooSlowText()}};
            matched = outcome == WaitPattern::Outcome::found;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if ((until && matched) || !isRunning() || left.count() < 1 || (cancel && cancel->isCancelled()))
            break;
        Wake wake(left);
        wake.on(this, &BackgroundProcess::outputChanged);
        if (cancel)
            wake.on(cancel.get(), &llm::CancelToken::cancelled);
        auto woken = qCoro(&wake.timer(), &QTimer::timeout);
        co_await woken;
    }
    const QString unread = unreadText();
    // Output cut at the limit before anyone read it is gone, but the model learns how much it was.
    const qint64 lostUnread = std::max<qint64>(0, dropped_ - readTo_);
    // No await lies between taking the text and this line, so no piece can slip in unread. With
    // readTo_ at 30, dropped_ at 50 and 60 kept, 20 characters count as lost and readTo_ becomes
    // 110.
    readTo_ = dropped_ + output_.size();
    Json result = Json::object();
    result["processId"] = id_;
    result["running"] = isRunning();
    if (exitCode_)
        result["exitCode"] = *exitCode_;
    if (!matched)
        result["matched"] = false;
    result["output"] = truncateOutputStart(unread, lostUnread);
    co_return result;
}

void BackgroundProcess::endTree() {
    const qint64 pid = processId();
    // A pid of 0 or below would address process groups instead of one process.
    if (pid > 0 && isRunning()) {
        // Not awaited: the exit it brings is what the caller waits for.
        QCoro::Task<void> ending = killProcessTree(pid_t(pid), std::chrono::seconds(2), mark_);
    }
}

QCoro::Task<Json> BackgroundProcess::stop() {
    const std::shared_ptr<BackgroundProcess> self = shared_from_this();
    QCoro::Task<void> starting = waitForStartAttempt();
    co_await starting;
    if (isRunning() && process_) {
        endTree();
        // The command's exit ends this wait early; five seconds is the most it takes.
        Wake wake(std::chrono::seconds(5));
        wake.on(this, &BackgroundProcess::exited);
        auto woken = qCoro(&wake.timer(), &QTimer::timeout);
        co_await woken;
    }
    QCoro::Task<Json> reading = read();
    Json result = co_await reading;
    result["stopped"] = true;
    co_return result;
}

void BackgroundProcess::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    // Before the start attempt is over there may be no process yet, and run() ends the tree itself
    // once it sees disposed_.
    if (startAttemptOver_)
        endTree();
    pending_.clear();
    pendingLength_ = 0;
}

}  // namespace pelto::tools
