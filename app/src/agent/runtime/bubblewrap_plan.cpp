#include "agent/runtime/bubblewrap_plan.h"

#include <QFileInfo>
#include <algorithm>

#include "agent/runtime/command_sandbox.h"
#include "agent/runtime/sandbox_placeholders.h"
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
      << "ALL"
      << "--ro-bind"
      << "/"
      << "/"
      << "--dev"
      << "/dev"
      << "--proc"
      << "/proc";
    for (const QString &root : sandbox.writableRoots)
        a << "--bind" << root << root;
    for (const QString &folder : guards.unmovableFolders)
        a << "--bind" << folder << folder;
    for (const QString &path : guards.fixedFiles + readOnly)
        a << "--ro-bind" << path << path;
    for (const QString &path : plan.placeholders)
        a << "--ro-bind"
          << "/dev/null" << path;
    for (const QString &path : sandbox.hiddenPaths) {
        const QFileInfo info(path);
        if (info.isDir())
            a << "--tmpfs" << path;
        else if (info.exists())
            a << "--ro-bind"
              << "/dev/null" << path;
    }
    for (const QString &path : sandbox.unreachablePaths)
        a << "--tmpfs" << path;
    return plan;
}

}  // namespace pelto
