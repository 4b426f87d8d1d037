#pragma once
// How the app starts the outside programs that work for the agent: a command line goes to the
// user's shell with "-c", inside the command sandbox when the chat has one, and every program gets
// the search path of the user's login shell, since an app started from the desktop does not see
// what the user's shell start-up files add to PATH.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/runtime/command_sandbox.h"
#include "shared/core/child_process.h"

namespace pelto {

// The user's shell (SHELL, else /bin/sh) with "-c"; read from the environment on every call.
ProgramInvocation shellInvocation();

// The program and arguments that run a command line: the shell with "-c" and the line, wrapped
// by the sandbox when there is one.
ProgramInvocation commandInvocation(const QString &commandLine, const CommandSandbox *sandbox);

// The environment additions for outside programs: a map holding just PATH as the login shell sets
// it, or none when the shell cannot tell it in time or it is the app's own. Worked out once per run.
QCoro::Task<std::optional<QMap<QString, QString>>> commandEnvironment();
// The same additions asked of the login shell now, without the once-per-run memory.
QCoro::Task<std::optional<QMap<QString, QString>>> loginShellEnvironment();

// The PATH between the first and the last marker in what the login shell printed; none without two
// markers.
std::optional<QString> loginShellPathIn(const QString &output);

// The app's environment with `additions` laid over it, as "NAME=value" entries.
QList<QByteArray> processEnvironmentWith(const QMap<QString, QString> &additions);

// A run of `invocation` in `folder` with the app's environment and `additions`; limits and output
// handling are left to the caller.
ChildProcessRequest invocationRequest(const ProgramInvocation &invocation, const QString &folder,
                                      const QMap<QString, QString> &additions);

}  // namespace pelto
