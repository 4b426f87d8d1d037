/*
 * Builds the list from two sources joined on the normalised path: conversations are grouped by the
 * worktree they record, then folders found on disk that no group covers are added. Each path gets
 * its own describe task, which asks git and the disk, and the conversations are attached once that
 * task is done. Sorting comes last because it needs those conversations. The path is the key
 * throughout, so it must pass through normalizePath before it is compared or stored.
 */
#include "features/git/managed_worktrees.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "features/git/chat_worktrees.h"
#include "features/git/git_client.h"
#include "features/git/git_client_support.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Splits at both kinds of slash and skips empty parts, so "/home/a/repo/" gives "repo". A path of
// nothing but slashes has no segment and comes back unchanged.
QString lastSegment(const QString &path) {
    const QStringList segments = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    return segments.isEmpty() ? path : segments.last();
}

// The folders two levels below the worktrees folder: <repository>/<worktree>.
QStringList foldersOnDisk(const QString &worktrees) {
    QStringList found;
    // Hidden is needed for repositories or worktrees whose folder name starts with a dot. A
    // worktrees folder that does not exist lists nothing, so the result is then empty.
    const QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString &repository : QDir(worktrees).entryList(filter, QDir::Name)) {
        const QString repositoryFolder = worktrees + u'/' + repository;
        for (const QString &worktree : QDir(repositoryFolder).entryList(filter, QDir::Name))
            found.append(normalizePath(repositoryFolder + u'/' + worktree));
    }
    return found;
}

// What git and the disk say about one worktree folder; the conversations are added by the caller.
QCoro::Task<ManagedWorktree> describe(const GitClient &git, QString path, std::optional<ChatWorktree> record) {
    // The path and record are taken by value because the task outlives the loop step that starts
    // it. The git client is only referenced and must live until the task ends.
    ManagedWorktree worktree;
    worktree.path = path;
    worktree.exists = folderExists(path);
    if (record) {
        worktree.repository = record->repository;
        worktree.branch = record->branch;
    }
    // Git is not run for a folder that is gone; what the record said about repository and branch
    // still stands.
    if (!worktree.exists) {
        worktree.changedFiles = 0;
        co_return worktree;
    }
    QCoro::Task<std::optional<GitStatus>> statusTask = git.status(path);
    std::optional<GitStatus> status;
    try {
        status = co_await statusTask;
    } catch (const GitError &) {
        // A folder git cannot read a status in has no count.
    }
    if (status) {
        worktree.changedFiles = qint64(status->files.size());
        // The recorded branch wins; the checked-out one only fills the gap for a folder without a
        // recorded branch.
        if (!worktree.branch)
            worktree.branch = status->branch;
    }
    if (!worktree.repository) {
        QCoro::Task<std::optional<QString>> mainTask = git.mainWorktree(path);
        worktree.repository = co_await mainTask;
    }
    co_return worktree;
}

// Looks at every conversation instead of relying on their order. None means there are no
// conversations, which the sort places last.
std::optional<QDateTime> latestUse(const ManagedWorktree &worktree) {
    std::optional<QDateTime> latest;
    for (const Conversation &conversation : worktree.conversations) {
        if (!latest || conversation.updatedAt > *latest)
            latest = conversation.updatedAt;
    }
    return latest;
}

}  // namespace

bool ManagedWorktree::unused() const {
    return std::all_of(conversations.begin(), conversations.end(), [](const Conversation &c) { return c.archived; });
}

QString ManagedWorktree::repositoryName() const {
    if (repository)
        return lastSegment(*repository);
    // Cuts off the worktree's own name: "/w/repo/tree" becomes "/w/repo" and gives "repo". With
    // the only slash at the start, as in "/tree", there is no parent name and the path itself is
    // used.
    const qsizetype slash = path.lastIndexOf(u'/');
    return lastSegment(slash > 0 ? path.left(slash) : path);
}

QCoro::Task<std::vector<ManagedWorktree>> listManagedWorktrees(const GitClient &git,
                                                               std::vector<Conversation> conversations) {
    QStringList paths;
    QHash<QString, std::vector<Conversation>> byPath;
    for (Conversation &conversation : conversations) {
        if (!conversation.worktree)
            continue;
        const QString path = normalizePath(conversation.worktree->path);
        // Must come before the insertion below, which creates the key: the path is listed once, at
        // its first conversation.
        if (!byPath.contains(path))
            paths.append(path);
        byPath[path].push_back(std::move(conversation));
    }
    if (const std::optional<QString> worktrees = worktreesDirectory()) {
        // The folder is copied into the function because that runs on a worker, apart from this
        // coroutine's locals.
        std::function<QStringList(const StopToken &)> list = [folder = *worktrees](const StopToken &) {
            return foldersOnDisk(folder);
        };
        QCoro::Task<QStringList> listing = runStoppable(std::move(list));
        for (const QString &path : co_await listing) {
            if (!byPath.contains(path) && !paths.contains(path))
                paths.append(path);
        }
    }

    // All folders at once.
    std::vector<QCoro::Task<ManagedWorktree>> reads;
    reads.reserve(size_t(paths.size()));
    for (const QString &path : std::as_const(paths)) {
        const auto found = byPath.constFind(path);
        std::optional<ChatWorktree> record;
        // A group is created only together with its first conversation, so front() exists. That
        // conversation's record speaks for the whole group.
        if (found != byPath.cend())
            record = found->front().worktree;
        reads.push_back(describe(git, path, record));
    }
    std::vector<ManagedWorktree> listed;
    listed.reserve(reads.size());
    for (QCoro::Task<ManagedWorktree> &read : reads) {
        ManagedWorktree worktree = co_await read;
        // The task returns the path it was given, so it still matches the key. A folder found only
        // on disk has no group and gets an empty list.
        worktree.conversations = byPath.take(worktree.path);
        listed.push_back(std::move(worktree));
    }
    std::stable_sort(listed.begin(), listed.end(), [](const ManagedWorktree &a, const ManagedWorktree &b) {
        const std::optional<QDateTime> left = latestUse(a), right = latestUse(b);
        // When just one side has a use, that side goes first; two without any compare equal here
        // and fall through to the path.
        if (left != right) {
            if (!left || !right)
                return bool(left);
            return *left > *right;
        }
        return a.path < b.path;
    });
    co_return listed;
}

}  // namespace pelto
