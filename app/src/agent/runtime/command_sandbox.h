#pragma once
// The sandbox that agent commands and language servers of one project run in: what they may
// write (the project, and temporary folders of their own), what they may read (the system's
// folders, the home folder and the repository around the project), which project paths stay
// read-only (git hooks and configuration, agent settings), what they cannot see (credentials, the
// app's own data, the sockets of the user's session) and whether they may reach the network. It
// turns that description into the command line of the sandbox program, so the process is
// confined by the operating system rather than by asking.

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
    QStringList writableRoots;  // real paths, in order, without duplicates
    // The temporary folders (/tmp, TMPDIR): each an empty folder of the process's own, so that
    // neither the sockets nor the files other programs keep there can be reached.
    QStringList temporaryFolders;
    // Folders shown read-only besides the system's: the home folder, where toolchains live, and
    // the repository the project lies in when it reaches outside it.
    QStringList readableRoots;
    // Further folders shown read-only so the programs on the command's search path run (see
    // withSearchPath); those inside a folder shown anyway are left to it.
    QStringList searchFolders;
    QStringList protectedPaths;  // absolute paths inside the project that stay read-only
    // Absolute paths covered by an empty folder or an empty file: the home folder's credentials,
    // the app's data and configuration, the keyring's files, the sockets the environment names and
    // what the user's read deny rules name. Callers add their own; a path that does not exist is
    // left out.
    QStringList hiddenPaths;
    // Folders of sockets into the user's session (the runtime folder with the session bus, agent
    // and display sockets) that a command must not reach; they are covered by empty folders.
    QStringList unreachablePaths;
    bool network = false;
    QString executable;  // the sandbox program, found on the app's search path

    // The sandbox of `folder`. Folders that do not exist are left out; never fails.
    static CommandSandbox forDirectory(SandboxKind kind, const QString &folder,
                                       const QStringList &extraWritableRoots = {}, bool network = false);

    // The same sandbox showing the folders of `searchPath` (a PATH value): each folder, or the
    // installation it is the bin folder of (its programs often link into the rest of it), unless
    // that would show a temporary folder or the session's sockets.
    CommandSandbox withSearchPath(const QString &searchPath) const;

    // Runs `program` with `arguments` inside the sandbox.
    ProgramInvocation wrapProgram(const QString &program, const QStringList &arguments) const;
    // Runs a shell command line inside the sandbox: the shell, its arguments, then the line.
    ProgramInvocation wrap(const QString &shell, const QStringList &shellArguments, const QString &commandLine) const;

    bool operator==(const CommandSandbox &) const = default;
};

}  // namespace pelto
