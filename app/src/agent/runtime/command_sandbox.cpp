/*
 * Gathers what the commands of one project may write, read and not see, and turns it into a bwrap
 * command line. forDirectory reads the environment and the disk when called and keeps the real
 * paths of the folders it finds, so a folder created later is not picked up until a sandbox is
 * built again. withSearchPath returns a copy with the program folders added; it tests them against
 * the temporary and unreachable folders, so those have to be filled in first. wrap goes through
 * wrapProgram, which asks bubblewrapPlan for the arguments on each call.
 */
#include "agent/runtime/command_sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "agent/permissions/protected_paths.h"
#include "agent/permissions/secret_paths.h"
#include "agent/runtime/bubblewrap_plan.h"
#include "agent/runtime/session_sockets.h"
#include "shared/core/file_paths.h"
#include "shared/core/outside_programs.h"
#include "shared/storage/app_data_folder.h"

namespace pelto {

namespace {

// Git's own files are small; a larger one is not what git wrote.
constexpr qint64 kGitFileLimit = 4096;

// The real path of an existing folder, or empty.
QString realFolder(const QString &path) {
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

// Compares real paths, so a folder reached through two links is added once and the first position
// is kept. Missing folders and files are passed over silently.
void appendFolder(QStringList &list, const QString &path) {
    const QString real = realFolder(path);
    if (!real.isEmpty() && !list.contains(real))
        list.append(real);
}

// The first line of a small file of git's, or empty.
QString firstLineOf(const QString &path) {
    QFile file(path);
    // A file of exactly 4096 bytes is still read. A missing file gives the same empty result as
    // one that is too large, so callers treat both as having no entry.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kGitFileLimit)
        return {};
    return QString::fromUtf8(file.readLine(kGitFileLimit)).trimmed();
}

QString resolvedAgainst(const QString &folder, const QString &path) {
    return QDir::isAbsolutePath(path) ? path : folder + u'/' + path;
}

// The folders git reads outside the project when it runs inside it: the top of the work tree the
// project lies in, and the repository folder a ".git" file points to (a linked worktree's).
QStringList repositoryFoldersAround(const QString &project) {
    QStringList folders;
    QString folder = project;
    // Stops at the nearest .git, so a repository further out is not added. An empty project never
    // enters the loop, and the root folder is looked at once before the walk ends.
    while (!folder.isEmpty()) {
        const QString dotGit = (folder == QLatin1String("/") ? QString() : folder) + QStringLiteral("/.git");
        const QFileInfo info(dotGit);
        if (info.isDir() || info.isFile()) {
            // The project itself is already a writable root, so only a folder above it needs to be
            // made readable.
            if (folder != project)
                appendFolder(folders, folder);
            const QString line = info.isFile() ? firstLineOf(dotGit) : QString();
            if (line.startsWith(QLatin1String("gitdir:"))) {
                // The seven characters skipped are "gitdir:". A relative target counts from the
                // folder holding the .git file, and a relative commondir from the repository
                // folder it is in.
                const QString gitDir = realFolder(resolvedAgainst(folder, line.mid(7).trimmed()));
                const QString common = firstLineOf(gitDir + QStringLiteral("/commondir"));
                const QString commonDir = common.isEmpty() ? gitDir : realFolder(resolvedAgainst(gitDir, common));
                appendFolder(folders, commonDir);
                // Usually the common folder contains the worktree's own one: /main/.git covers
                // /main/.git/worktrees/wt. The latter is added only when it lies elsewhere or when
                // commondir names a folder that does not exist.
                if (commonDir.isEmpty() || !isInsideFolder(gitDir, commonDir))
                    appendFolder(folders, gitDir);
            }
            break;
        }
        if (folder == QLatin1String("/"))
            break;
        folder = QFileInfo(folder).path();
    }
    QStringList outside;
    // A repository at "/" would open the host's whole root for reading, so it is left out, and
    // what lies inside the project is visible already.
    for (const QString &path : folders) {
        if (path != QLatin1String("/") && !isInsideFolder(path, project))
            outside.append(path);
    }
    return outside;
}

// Where the app keeps its chats, keys and settings, and where the desktop keeps its keyrings.
QStringList appAndKeyringFolders(const QString &home) {
    QStringList folders;
    if (const std::optional<QString> data = appDataFolder())
        appendFolder(folders, *data);
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // With neither a home nor the variable there is no base to build on, and the path would
    // wrongly start at "/.config".
    if (!home.isEmpty() || !configHome.isEmpty())
        appendFolder(folders, (configHome.isEmpty() ? home + QStringLiteral("/.config") : configHome) +
                                  QStringLiteral("/pelto"));
    if (!home.isEmpty() || !dataHome.isEmpty()) {
        const QString shared = dataHome.isEmpty() ? home + QStringLiteral("/.local/share") : dataHome;
        appendFolder(folders, shared + QStringLiteral("/keyrings"));
        appendFolder(folders, shared + QStringLiteral("/kwalletd"));
    }
    return folders;
}

}  // namespace

CommandSandbox CommandSandbox::forDirectory(SandboxKind kind, const QString &folder,
                                            const QStringList &extraWritableRoots, bool network) {
    CommandSandbox sandbox;
    sandbox.kind = kind;
    sandbox.network = network;
    for (const QString &root : QStringList{folder} + extraWritableRoots)
        appendFolder(sandbox.writableRoots, root);
    for (const QString &temporary : {QDir::tempPath(), QStringLiteral("/tmp"), qEnvironmentVariable("TMPDIR")}) {
        const QString real = realFolder(temporary);
        // A temporary folder that is also a writable root stays a root only, so the command works
        // on the real folder and not on an empty one of its own. An empty path gets past this
        // check but is dropped by appendFolder.
        if (!sandbox.writableRoots.contains(real))
            appendFolder(sandbox.temporaryFolders, real);
    }
    const QString project = realFolder(folder);
    const QString home = qEnvironmentVariable("HOME");
    const QString realHome = home.isEmpty() ? QString() : canonicalPath(home);
    // A home of "/" would make the whole host readable, so it is not added.
    if (realHome != QLatin1String("/"))
        appendFolder(sandbox.readableRoots, realHome);
    if (!project.isEmpty()) {
        // Not checked for existence on purpose: the plan needs the missing ones too, to keep a
        // command from creating them.
        for (const QString &relative : protectedPathsIn(project))
            sandbox.protectedPaths.append(project + u'/' + relative);
        for (const QString &repository : repositoryFoldersAround(project))
            appendFolder(sandbox.readableRoots, repository);
    }
    if (!realHome.isEmpty()) {
        for (const QString &entry : hiddenHomePaths()) {
            const QFileInfo info(realHome + u'/' + entry);
            if (info.exists())
                sandbox.hiddenPaths.append(info.canonicalFilePath());
        }
    }
    for (const QString &path : appAndKeyringFolders(home) + namedSocketPaths()) {
        if (!sandbox.hiddenPaths.contains(path))
            sandbox.hiddenPaths.append(path);
    }
    sandbox.unreachablePaths = runtimeSocketFolders();
    // The bare name keeps this function from failing when bwrap is not found; the error then
    // appears when the program is started.
    sandbox.executable =
        findOnPath(QStringLiteral("bwrap"), qEnvironmentVariable("PATH")).value_or(QStringLiteral("bwrap"));
    return sandbox;
}

CommandSandbox CommandSandbox::withSearchPath(const QString &searchPath) const {
    CommandSandbox sandbox = *this;
    // True when the folder is or holds a temporary or unreachable folder. Binding such a folder
    // would bring the session's files back into view.
    const auto showsSessionFolders = [this](const QString &folder) {
        for (const QString &path : temporaryFolders + unreachablePaths) {
            if (isInsideFolder(path, folder))
                return true;
        }
        return false;
    };
    for (const QString &entry : searchPath.split(u':', Qt::SkipEmptyParts)) {
        const QString folder = QDir::isAbsolutePath(entry) ? realFolder(entry) : QString();
        if (folder.isEmpty() || showsSessionFolders(folder))
            continue;
        const QFileInfo info(folder);
        const QString installation = info.path();
        const bool binFolder = info.fileName() == QLatin1String("bin") || info.fileName() == QLatin1String("sbin");
        // For /usr/bin this adds /usr, so the libraries beside the programs are visible too. A
        // /bin that is a real folder is added as it is, because its parent is the root.
        appendFolder(sandbox.searchFolders,
                     binFolder && installation != QLatin1String("/") && !showsSessionFolders(installation)
                         ? installation
                         : folder);
    }
    return sandbox;
}

ProgramInvocation CommandSandbox::wrapProgram(const QString &program, const QStringList &arguments) const {
    QStringList all = bubblewrapPlan(*this).arguments;
    // The double dash ends bwrap's own options, so a program or argument starting with a dash is
    // not taken for one.
    all << QStringLiteral("--") << program << arguments;
    return {executable, all};
}

ProgramInvocation CommandSandbox::wrap(const QString &shell, const QStringList &shellArguments,
                                       const QString &commandLine) const {
    return wrapProgram(shell, shellArguments + QStringList{commandLine});
}

}  // namespace pelto
