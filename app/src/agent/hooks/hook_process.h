#pragma once
// Running a command hook: bash with "-c" and the command line, the event's JSON on standard input,
// the login shell's PATH and CLAUDE_PROJECT_DIR in the environment. A hook past its time-out is
// ended together with everything it started, even children that left its process group for a
// session of their own (terminate signal, then the kill signal after a short grace period), and
// output beyond a bound ends the run, so a runaway hook never holds up or floods a reply.

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::hooks {

struct HookProcessResult {
    int exitCode = 0;
    QString errorText;
    QString output;
};

struct HookProcessRequest {
    QString commandLine;
    QString input;
    std::optional<QString> workingFolder;
    std::chrono::milliseconds timeout{600000};
    std::chrono::milliseconds grace{2000};
    qsizetype outputLimit = qsizetype(1) << 20;
};

// The shell hooks run in. Hooks are written for bash; the problem text of a hook that asks for
// another shell names this one, so the two never disagree.
QString hookShell();

// Never throws for the hook's own failures: a start failure, a time-out or too much output give
// exit code 1 with an error text saying so.
QCoro::Task<HookProcessResult> runHookProcess(HookProcessRequest request);

// "600s" for whole seconds, "1.5s" otherwise.
QString durationText(std::chrono::milliseconds duration);

// The command line of a hook with arguments: each value quoted for the shell after the project
// folder is put in for CLAUDE_PROJECT_DIR, run through `exec`.
QString execCommandLine(const QString &command, const QStringList &args, const std::optional<QString> &folder);

}  // namespace pelto::hooks
