#include "agent/runtime/session_sockets.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace pelto {

namespace {

// The real path of an existing entry, or empty; a socket counts, as do files and folders.
QString realEntry(const QString &path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QString();
}

void appendOnce(QStringList &list, const QString &path) {
    if (!path.isEmpty() && !list.contains(path))
        list.append(path);
}

}  // namespace

const QStringList &socketVariables() {
    static const QStringList names{
        // The session and system buses, and through them the keyring and the user's services.
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
        QStringLiteral("GNOME_KEYRING_CONTROL"),
        // Agents that sign or log in with the user's keys.
        QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("SSH_AGENT_PID"), QStringLiteral("GPG_AGENT_INFO"),
        // The display, which takes keystrokes for any window.
        QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("WAYLAND_SOCKET"),
        QStringLiteral("XAUTHORITY"), QStringLiteral("SESSION_MANAGER"), QStringLiteral("SWAYSOCK"),
        QStringLiteral("I3SOCK"), QStringLiteral("HYPRLAND_INSTANCE_SIGNATURE"),
        // Terminals and editors that run what they are sent.
        QStringLiteral("TMUX"), QStringLiteral("TMUX_PANE"), QStringLiteral("STY"), QStringLiteral("KITTY_LISTEN_ON"),
        QStringLiteral("WEZTERM_UNIX_SOCKET"), QStringLiteral("ALACRITTY_SOCKET"), QStringLiteral("NVIM"),
        QStringLiteral("NVIM_LISTEN_ADDRESS"), QStringLiteral("VSCODE_IPC_HOOK_CLI"),
        QStringLiteral("VSCODE_GIT_IPC_HANDLE"),
        // Container daemons, which start containers with the host's folders mounted.
        QStringLiteral("DOCKER_HOST"), QStringLiteral("CONTAINER_HOST"),
        // Sound servers.
        QStringLiteral("PULSE_SERVER"), QStringLiteral("PIPEWIRE_REMOTE")};
    return names;
}

QStringList pathsInSocketAddress(const QString &value) {
    static const QRegularExpression separators(QStringLiteral("[,;=]"));
    QStringList paths;
    for (QString piece : value.split(separators, Qt::SkipEmptyParts)) {
        for (const char *scheme : {"unix://", "unix:", "file://"}) {
            if (piece.startsWith(QLatin1String(scheme))) {
                piece = piece.mid(qsizetype(qstrlen(scheme)));
                break;
            }
        }
        if (piece.startsWith(u'/'))
            appendOnce(paths, piece);
    }
    return paths;
}

QStringList namedSocketPaths() {
    QStringList paths;
    for (const QString &name : socketVariables()) {
        for (const QString &path : pathsInSocketAddress(qEnvironmentVariable(name.toLatin1().constData())))
            appendOnce(paths, realEntry(path));
    }
    return paths;
}

QStringList runtimeSocketFolders() {
    QStringList folders;
    for (const QString &candidate :
         {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/") + QString::number(::getuid()),
          QStringLiteral("/tmp/.X11-unix")}) {
        const QFileInfo info(candidate);
        if (!candidate.isEmpty() && info.isDir())
            appendOnce(folders, info.canonicalFilePath());
    }
    return folders;
}

}  // namespace pelto
