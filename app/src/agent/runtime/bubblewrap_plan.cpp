#include "agent/runtime/bubblewrap_plan.h"

#include <QFileInfo>
#include <algorithm>

#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
#include "agent/runtime/session_sockets.h"
#include "shared/core/file_paths.h"

namespace pelto {

namespace {

// The longest writable root that `path` lies strictly inside; the first on equal length.
QString rootHolding(const QString &path, const QStringList &roots) {
    QString best;
    for (const QString &root : roots) {
        if (path != root && isInsideFolder(path, root) && root.size() > best.size())
            best = root;
    }
    return best;
}

bool existsWithoutFollowing(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The system's folders a command needs and nothing else of the root: whatever else lies there may
// hold a socket, and a socket answers on a read-only mount too. /var only for the state and
// caches programs read (package lists, font caches, TeX formats); its run and temporary folders
// stay out.
const QStringList &systemEntries() {
    static const QStringList entries{
        QStringLiteral("/usr"),      QStringLiteral("/bin"),     QStringLiteral("/sbin"),      QStringLiteral("/lib"),
        QStringLiteral("/lib32"),    QStringLiteral("/lib64"),   QStringLiteral("/libx32"),    QStringLiteral("/etc"),
        QStringLiteral("/opt"),      QStringLiteral("/var/lib"), QStringLiteral("/var/cache"), QStringLiteral("/sys"),
        QStringLiteral("/nix/store")};
    return entries;
}

enum class Holding { around, inside };

// Whether `folder` holds one of `paths` (around) or lies in one of them (inside), or equals one.
bool holdsAny(const QString &folder, const QStringList &paths, Holding holding = Holding::around) {
    return std::any_of(paths.begin(), paths.end(), [&](const QString &path) {
        return holding == Holding::around ? isInsideFolder(path, folder) : isInsideFolder(folder, path);
    });
}

// One option of bwrap and its arguments, placed by the path it mounts on.
struct Mount {
    QString target;
    QStringList arguments;
};

int depthOf(const QString &path) { return int(path.count(u'/')); }

// What the rest is laid on: the system's folders (their links kept as links), fresh /dev and
// /proc, the temporary folders empty, and the folders to read. A mount inside another comes after
// it, so neither hides the other.
std::vector<Mount> baseMounts(const CommandSandbox &sandbox) {
    std::vector<Mount> mounts;
    for (const QString &entry : systemEntries()) {
        const QFileInfo info(entry);
        if (info.isSymLink())
            mounts.push_back({entry, {QStringLiteral("--symlink"), info.symLinkTarget(), entry}});
        else if (info.isDir())
            mounts.push_back({entry, {QStringLiteral("--ro-bind"), entry, entry}});
    }
    mounts.push_back({QStringLiteral("/dev"), {QStringLiteral("--dev"), QStringLiteral("/dev")}});
    mounts.push_back({QStringLiteral("/proc"), {QStringLiteral("--proc"), QStringLiteral("/proc")}});
    for (const QString &folder : sandbox.temporaryFolders)
        mounts.push_back({folder, {QStringLiteral("--tmpfs"), folder}});
    for (const QString &folder : sandbox.readableRoots)
        mounts.push_back({folder, {QStringLiteral("--ro-bind"), folder, folder}});
    const auto shownAnyway = [&](const QString &folder) {
        for (const QString &entry : systemEntries()) {
            const QFileInfo info(entry);
            if (info.isDir() && !info.isSymLink() && isInsideFolder(folder, entry))
                return true;
        }
        return holdsAny(folder, sandbox.readableRoots + sandbox.writableRoots, Holding::inside);
    };
    for (const QString &folder : sandbox.searchFolders) {
        if (!shownAnyway(folder))
            mounts.push_back({folder, {QStringLiteral("--ro-bind"), folder, folder}});
    }
    if (sandbox.network) {
        // Name lookups go through this file, which is often a link into /run, left out above.
        const QFileInfo resolver(QStringLiteral("/etc/resolv.conf"));
        const QString target = resolver.canonicalFilePath();
        if (resolver.isSymLink() && !target.isEmpty() && !target.startsWith(QLatin1String("/etc/")))
            mounts.push_back({target, {QStringLiteral("--ro-bind"), target, target}});
    }
    std::stable_sort(mounts.begin(), mounts.end(),
                     [](const Mount &a, const Mount &b) { return depthOf(a.target) < depthOf(b.target); });
    return mounts;
}

void appendHiding(QStringList &arguments, const QString &path) {
    const QFileInfo info(path);
    if (info.isDir())
        arguments << "--tmpfs" << path;
    else if (info.exists())
        arguments << "--ro-bind"
                  << "/dev/null" << path;
}

}  // namespace

AncestorGuards ancestorGuards(const CommandSandbox &sandbox) {
    AncestorGuards guards;
    for (const QString &protectedPath : sandbox.protectedPaths) {
        QString parent = rootHolding(protectedPath, sandbox.writableRoots);
        if (parent.isEmpty())
            continue;
        const QStringList pieces = protectedPath.mid(parent.size()).split(u'/', Qt::SkipEmptyParts);
        if (parent.size() > 1 && parent.endsWith(u'/'))
            parent.chop(1);
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            parent += (parent.endsWith(u'/') ? QString() : QStringLiteral("/")) + pieces[i];
            const QFileInfo info(parent);
            if (info.isSymLink())
                continue;
            if (info.isDir() && !isSandboxPlaceholder(parent)) {
                if (!guards.unmovableFolders.contains(parent))
                    guards.unmovableFolders.append(parent);
                continue;
            }
            QStringList &into =
                !info.exists() || isSandboxPlaceholder(parent) ? guards.missingParents : guards.fixedFiles;
            if (!into.contains(parent))
                into.append(parent);
            guards.cutOff.append(protectedPath);
            break;
        }
    }
    std::stable_sort(guards.unmovableFolders.begin(), guards.unmovableFolders.end(),
                     [](const QString &a, const QString &b) { return a.size() < b.size(); });
    return guards;
}

BubblewrapPlan bubblewrapPlan(const CommandSandbox &sandbox) {
    const AncestorGuards guards = ancestorGuards(sandbox);
    BubblewrapPlan plan;
    plan.placeholders = guards.missingParents;
    QStringList readOnly;
    for (const QString &path : sandbox.protectedPaths) {
        if (guards.cutOff.contains(path))
            continue;
        const bool exists = existsWithoutFollowing(path);
        if (path.endsWith(QLatin1String("/.git/commondir")) && !exists)
            continue;  // a commondir the command makes is removed when it ends
        if (!rootHolding(path, sandbox.writableRoots).isEmpty() && (!exists || isSandboxPlaceholder(path))) {
            if (!plan.placeholders.contains(path))
                plan.placeholders.append(path);
        } else if (exists) {
            readOnly.append(path);
        }
    }

    QStringList &a = plan.arguments;
    a << "--die-with-parent"
      << "--new-session"
      << "--unshare-all";
    if (sandbox.network)
        a << "--share-net";
    a << "--cap-drop"
      << "ALL";
    for (const QString &name : socketVariables())
        a << "--unsetenv" << name;
    for (const Mount &mount : baseMounts(sandbox))
        a << mount.arguments;
    // Folders to hide that hold a writable root are covered before the root is bound, so the root
    // shows through; all others after, so they are hidden inside the roots too.
    QStringList hiddenLater;
    for (const QString &path : sandbox.unreachablePaths + sandbox.hiddenPaths) {
        if (holdsAny(path, sandbox.writableRoots))
            appendHiding(a, path);
        else if (!hiddenLater.contains(path))
            hiddenLater.append(path);
    }
    for (const QString &root : sandbox.writableRoots)
        a << "--bind" << root << root;
    for (const QString &folder : guards.unmovableFolders)
        a << "--bind" << folder << folder;
    for (const QString &path : guards.fixedFiles + readOnly)
        a << "--ro-bind" << path << path;
    for (const QString &path : plan.placeholders)
        a << "--ro-bind"
          << "/dev/null" << path;
    for (const QString &path : hiddenLater)
        appendHiding(a, path);
    return plan;
}

}  // namespace pelto
