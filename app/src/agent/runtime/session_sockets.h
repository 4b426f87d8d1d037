#pragma once
// The ways into the user's desktop session that a sandboxed command must not find: the variables
// that name sockets (the session bus, an ssh or gpg agent, a terminal multiplexer, the display, a
// container daemon, an editor's remote-control socket), the sockets and folders they name, and the
// runtime folders where such sockets live. Through any of them a command could ask a program
// outside the sandbox to do what the sandbox forbids, such as read the keyring's API keys or run a
// command on the host.

#include <QString>
#include <QStringList>

namespace pelto {

// The names of the environment variables that lead to a socket of the session.
const QStringList &socketVariables();

// The absolute paths in one such variable's value: "unix:path=/run/user/1000/bus,guid=…" gives
// "/run/user/1000/bus", "/tmp/tmux-1000/default,42,0" gives "/tmp/tmux-1000/default".
QStringList pathsInSocketAddress(const QString &value);

// The real paths of the existing sockets, files and folders that the app's environment names in
// socketVariables(), in order, without repeats.
QStringList namedSocketPaths();

// The real paths of the existing folders that hold the session's sockets: the runtime folder
// (XDG_RUNTIME_DIR and /run/user/<uid>) and the X server's socket folder.
QStringList runtimeSocketFolders();

}  // namespace pelto
