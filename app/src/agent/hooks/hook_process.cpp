/*
 * Runs one hook command in bash and reduces the ways it can end to an exit code, an error text and
 * an output. A caller with separate arguments first builds the line with execCommandLine, then
 * passes it in the request to runHookProcess. That coroutine sets up the environment, starts the
 * child, waits for its end or the time-out, and ends the process tree if the time is up. No state
 * is kept between runs.
 */
#include "agent/hooks/hook_process.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <qcoro/qcorosignal.h>
#include <tuple>

#include "agent/tools/kill_process_tree.h"
#include "agent/tools/process_helpers.h"
#include "shared/core/child_process.h"
#include "shared/core/outside_programs.h"

namespace pelto::hooks {

QString hookShell() {
    const std::optional<QString> found = findOnPath(QStringLiteral("bash"), qEnvironmentVariable("PATH"));
    return found.value_or(QStringLiteral("/bin/bash"));
}

// Whole seconds are printed without a fraction, so 600000 ms gives "600s"; 1500 ms takes the
// second path and gives "1.5s".
QString durationText(std::chrono::milliseconds duration) {
    const qint64 ms = duration.count();
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + "s";
    return QString::number(double(ms) / 1000.0, 'g', 12) + "s";
}

QString execCommandLine(const QString &command, const QStringList &args, const std::optional<QString> &folder) {
    // The word boundary keeps a longer name such as $CLAUDE_PROJECT_DIRS from being replaced in
    // part.
    static const QRegularExpression projectDir(R"(\$\{CLAUDE_PROJECT_DIR\}|\$CLAUDE_PROJECT_DIR\b)");
    const auto quoted = [&](QString value) {
        value.replace(projectDir, folder.value_or(QString()));
        // Inside single quotes the shell expands nothing, so the folder has to be put in before
        // quoting. A quote in the value closes the string, adds an escaped quote and reopens it:
        // it's becomes 'it'\''s'.
        return "'" + value.replace("'", R"('\'')") + "'";
    };
    QStringList words{QStringLiteral("exec"), quoted(command)};
    for (const QString &arg : args)
        words.append(quoted(arg));
    return words.join(u' ');
}

QCoro::Task<HookProcessResult> runHookProcess(HookProcessRequest request) {
    const std::optional<QMap<QString, QString>> loginEnvironment = co_await commandEnvironment();
    QMap<QString, QString> additions = loginEnvironment.value_or(QMap<QString, QString>{});
    // Inserted after the login environment is copied, so it replaces a value of the same name from
    // there.
    if (request.workingFolder)
        additions.insert(QStringLiteral("CLAUDE_PROJECT_DIR"), *request.workingFolder);

    ChildProcessRequest child;
    child.program = hookShell().toUtf8();
    child.arguments = {QByteArrayLiteral("-c"), request.commandLine.toUtf8()};
    // A folder that is missing or is not a directory is left out here, though CLAUDE_PROJECT_DIR
    // still names it.
    if (request.workingFolder && QFileInfo(*request.workingFolder).isDir())
        child.folder = request.workingFolder->toUtf8();
    child.environment = processEnvironmentWith(additions);
    child.input = request.input.toUtf8();
    // The group's own limit is only a backstop: at the hook's time-out its whole tree is ended below,
    // which also reaches children that started a session of their own and so left the group.
    child.timeout = request.timeout + request.grace + std::chrono::seconds(30);
    child.grace = request.grace;
    child.outputLimit = request.outputLimit;

    ChildProcess process(std::move(child));
    // The wait is set up before start(), so a process that finishes at once cannot signal before
    // anyone listens.
    QCoro::Task<std::optional<std::tuple<>>> finishedInTime = qCoro(&process, &ChildProcess::finished, request.timeout);
    process.start();
    const std::optional<std::tuple<>> finished = co_await finishedInTime;
    const bool timedOut = !finished && !process.isFinished();
    if (timedOut) {
        // Listening starts before the kill, because the process may finish while killProcessTree
        // is still being awaited.
        auto ended = qCoro(&process, &ChildProcess::finished);
        const qint64 pid = process.processId();
        if (pid > 0) {
            QCoro::Task<void> killing = killProcessTree(pid_t(pid), request.grace);
            co_await killing;
        }
        if (!process.isFinished())
            co_await ended;
    }
    ChildProcessOutcome outcome = process.takeOutcome();
    // Replaces whatever ending the killed process left, so the switch below reports the time-out.
    if (timedOut)
        outcome.ending = ChildProcessOutcome::Ending::timedOut;
    HookProcessResult result;
    result.output = QString::fromUtf8(outcome.output);
    result.errorText = QString::fromUtf8(outcome.errorOutput);
    switch (outcome.ending) {
    case ChildProcessOutcome::Ending::exited:
        result.exitCode = outcome.exitCode;
        break;
    case ChildProcessOutcome::Ending::failedToStart:
        // The failures here use 1 and not 2, since an exit code of 2 can block the event.
        result.exitCode = 1;
        result.errorText = QString::fromLocal8Bit(std::strerror(outcome.startError));
        result.output.clear();
        break;
    case ChildProcessOutcome::Ending::timedOut:
        result.exitCode = 1;
        result.errorText = "The hook took longer than " + durationText(request.timeout) + ".";
        break;
    case ChildProcessOutcome::Ending::outputTooLarge:
        result.exitCode = 1;
        result.errorText = QString("Its output is larger than %1 bytes.").arg(request.outputLimit);
        result.output.clear();
        break;
    }
    co_return result;
}

}  // namespace pelto::hooks
