/*
 * Builds the requests that run outside programs and finds the search path they should have. The
 * user's shell is started as an interactive login shell that prints its PATH between two markers;
 * the text between them becomes a one-entry map. Callers lay that map over the app's own
 * environment through processEnvironmentWith(). commandEnvironment() keeps the first answer in a
 * static future that later calls share, while loginShellEnvironment() starts a shell for each
 * call.
 */
#include "agent/tools/process_helpers.h"

#include <QFuture>
#include <chrono>
#include <qcoro/qcorofuture.h>

#include "shared/core/child_process.h"
#include "shared/core/file_name_text.h"
#include "shared/core/pending_result.h"

extern "C" char **environ;

namespace pelto {

namespace {

// Must stay equal to the marker spelled out in the printf command of loginShellEnvironment(), or
// no PATH is ever found.
const QString kPathMarker = QStringLiteral("__PELTO_PATH__");

QString userShell() {
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/sh") : shell;
}

}  // namespace

QCoro::Task<std::optional<QMap<QString, QString>>> loginShellEnvironment() {
    ChildProcessRequest request;
    request.program = fileNameBytes(userShell());
    request.arguments = {"-i", "-l", "-c", "printf \"%s%s%s\" __PELTO_PATH__ \"$PATH\" __PELTO_PATH__"};
    request.environment = processEnvironmentWith({});
    request.timeout = std::chrono::seconds(10);
    request.grace = std::chrono::seconds(1);
    request.outputLimit = 1 << 20;
    QCoro::Task<ChildProcessOutcome> running = runChildProcess(std::move(request));
    const ChildProcessOutcome outcome = co_await running;
    // Only the way the run ended is tested here, not the shell's exit status.
    if (outcome.ending != ChildProcessOutcome::Ending::exited)
        co_return std::nullopt;
    const std::optional<QString> path = loginShellPathIn(QString::fromUtf8(outcome.output));
    if (!path || path->isEmpty() || *path == qEnvironmentVariable("PATH"))
        co_return std::nullopt;
    co_return QMap<QString, QString>{{QStringLiteral("PATH"), *path}};
}

ProgramInvocation shellInvocation() { return {userShell(), {QStringLiteral("-c")}}; }

ProgramInvocation commandInvocation(const QString &commandLine, const CommandSandbox *sandbox) {
    const ProgramInvocation shell = shellInvocation();
    if (sandbox)
        return sandbox->wrap(shell.program, shell.arguments, commandLine);
    // The line stays one argument, so the shell itself does the splitting and unquoting.
    return {shell.program, shell.arguments + QStringList{commandLine}};
}

std::optional<QString> loginShellPathIn(const QString &output) {
    const qsizetype first = output.indexOf(kPathMarker);
    const qsizetype last = output.lastIndexOf(kPathMarker);
    // A single marker makes both searches land on the same index. With "/a" between two
    // 14-character markers, first is 0 and last is 16, so two characters are taken from index 14.
    if (first < 0 || first >= last)
        return std::nullopt;
    const qsizetype start = first + kPathMarker.size();
    return output.mid(start, last - start).trimmed();
}

QCoro::Task<std::optional<QMap<QString, QString>>> commandEnvironment() {
    using Result = std::optional<QMap<QString, QString>>;
    // The static starts the shell on the first call alone. An empty answer is kept too, so a
    // failed attempt is not repeated.
    static const QFuture<Result> resolved = startPendingResult<Result>(&loginShellEnvironment);
    QFuture<Result> pending = resolved;
    co_return co_await pending;
}

QList<QByteArray> processEnvironmentWith(const QMap<QString, QString> &additions) {
    QList<QByteArray> entries;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        // Names about to be added are dropped here, so the child sees one value for each of them.
        // An entry without '=' or starting with it has no name to compare and is passed on
        // unchanged.
        if (equals > 0 && additions.contains(fileNameText(QByteArrayView(text).first(equals))))
            continue;
        entries.append(text);
    }
    for (auto it = additions.begin(); it != additions.end(); ++it)
        entries.append(fileNameBytes(it.key()) + '=' + fileNameBytes(it.value()));
    return entries;
}

ChildProcessRequest invocationRequest(const ProgramInvocation &invocation, const QString &folder,
                                      const QMap<QString, QString> &additions) {
    ChildProcessRequest request;
    request.program = fileNameBytes(invocation.program);
    for (const QString &argument : invocation.arguments)
        request.arguments.append(fileNameBytes(argument));
    request.folder = fileNameBytes(folder);
    request.environment = processEnvironmentWith(additions);
    return request;
}

}  // namespace pelto
