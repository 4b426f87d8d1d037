#include "agent/runtime/command_sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

#include "agent/permissions/protected_paths.h"
#include "agent/permissions/secret_paths.h"
#include "agent/runtime/bubblewrap_plan.h"
#include "shared/core/file_paths.h"
#include "shared/core/outside_programs.h"

namespace pelto {

namespace {

// The real path of an existing folder, or empty.
QString realFolder(const QString &path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

QStringList runtimeSocketFolders() {
    QStringList candidates = {qEnvironmentVariable("XDG_RUNTIME_DIR"),
                              QStringLiteral("/run/user/") + QString::number(::getuid()),
                              QStringLiteral("/tmp/.X11-unix")};
    QStringList folders;
    for (const QString &candidate : candidates) {
        const QString real = realFolder(candidate);
        if (!real.isEmpty() && !folders.contains(real))
            folders.append(real);
    }
    return folders;
}

}  // namespace

CommandSandbox CommandSandbox::forDirectory(SandboxKind kind, const QString &folder,
                                            const QStringList &extraWritableRoots, bool network) {
    CommandSandbox sandbox;
    sandbox.kind = kind;
    sandbox.network = network;
    QStringList roots = {folder, QDir::tempPath(), QStringLiteral("/tmp"), qEnvironmentVariable("TMPDIR")};
    roots += extraWritableRoots;
    for (const QString &root : roots) {
        const QString real = realFolder(root);
        if (!real.isEmpty() && !sandbox.writableRoots.contains(real))
            sandbox.writableRoots.append(real);
    }
    const QString project = realFolder(folder);
    if (!project.isEmpty()) {
        for (const QString &relative : protectedPathsIn(project))
            sandbox.protectedPaths.append(project + u'/' + relative);
    }
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) {
        const QString realHome = canonicalPath(home);
        for (const QString &entry : hiddenHomePaths()) {
            const QFileInfo info(realHome + u'/' + entry);
            if (info.exists())
                sandbox.hiddenPaths.append(info.canonicalFilePath());
        }
    }
    sandbox.unreachablePaths = runtimeSocketFolders();
    sandbox.executable =
        findOnPath(QStringLiteral("bwrap"), qEnvironmentVariable("PATH")).value_or(QStringLiteral("bwrap"));
    return sandbox;
}

ProgramInvocation CommandSandbox::wrapProgram(const QString &program, const QStringList &arguments) const {
    QStringList all = bubblewrapPlan(*this).arguments;
    all << QStringLiteral("--") << program << arguments;
    return {executable, all};
}

ProgramInvocation CommandSandbox::wrap(const QString &shell, const QStringList &shellArguments,
                                       const QString &commandLine) const {
    return wrapProgram(shell, shellArguments + QStringList{commandLine});
}

}  // namespace pelto
