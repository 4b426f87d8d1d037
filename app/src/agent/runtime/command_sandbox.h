#pragma once
// The sandbox that agent commands and language servers of one project run in: what they may
// write (the project and the temporary folders), which project paths stay read-only (git hooks
// and configuration, agent settings), which credentials in the home folder they cannot see, and
// whether they may reach the network. It turns that description into the command line of the
// sandbox program, so the process is confined by the operating system rather than by asking.

#include <QString>
#include <QStringList>

namespace pelto {

// The sandbox programs the app can run commands in.
enum class SandboxKind { bubblewrap };

// A program and its arguments, ready to start.
struct ProgramInvocation {
    QString program;
    QStringList arguments;
    bool operator==(const ProgramInvocation &) const = default;
};

struct CommandSandbox {
    SandboxKind kind = SandboxKind::bubblewrap;
    QStringList writableRoots;   // real paths, in order, without duplicates
    QStringList protectedPaths;  // absolute paths inside the project that stay read-only
    // Real paths that exist and that commands must not see: the home folder's credentials, and what
    // the user's read deny rules name. A folder is covered by an empty one, a file by an empty file.
    QStringList hiddenPaths;
    // Folders of sockets into the user's session (the runtime folder with the session bus, agent
    // and display sockets) that a command must not reach; they are covered by empty folders.
    QStringList unreachablePaths;
    bool network = false;
    QString executable;  // the sandbox program, found on the app's search path

    // The sandbox of `folder`. Folders that do not exist are left out; never fails.
    static CommandSandbox forDirectory(SandboxKind kind, const QString &folder,
                                       const QStringList &extraWritableRoots = {}, bool network = false);

    // Runs `program` with `arguments` inside the sandbox.
    ProgramInvocation wrapProgram(const QString &program, const QStringList &arguments) const;
    // Runs a shell command line inside the sandbox: the shell, its arguments, then the line.
    ProgramInvocation wrap(const QString &shell, const QStringList &shellArguments, const QString &commandLine) const;

    bool operator==(const CommandSandbox &) const = default;
};

}  // namespace pelto
