// GitClient: staging, discarding, applying picked lines, commits, the stash and the identity.
#include "features/git/git_client.h"

#include <unistd.h>

#include "features/git/conflict_markers.h"
#include "features/git/git_client_support.h"
#include "shared/core/file_name_text.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Uses fileNameBytes, the same conversion removeNewFile uses for paths, because a patch sent this
// way carries file names as well as text.
GitRunOptions withInput(const QString &text) {
    GitRunOptions options;
    options.input = fileNameBytes(text);
    return options;
}

// Takes the path from HEAD into both the index and the work tree, so staged and unstaged edits are
// lost together. It needs a HEAD that has the path. The path is a pathspec to git, so callers run
// this with literalPaths().
QStringList restoreFromHead(const QString &path) {
    return {QStringLiteral("restore"),  QStringLiteral("--source=HEAD"),
            QStringLiteral("--staged"), QStringLiteral("--worktree"),
            QStringLiteral("--"),       path};
}

}  // namespace

// With --all a file that is gone from disk is staged as a deletion, so one command serves new,
// changed and deleted files.
QCoro::Task<void> GitClient::stageFile(QString folder, GitFileChange file) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder, {QStringLiteral("add"), QStringLiteral("--all"), QStringLiteral("--"), file.path}, literalPaths());
    co_await running;
}

// With a commit to go back to, the index entry is copied from HEAD. Before the first commit there
// is nothing to copy, so the entry is removed instead; --cached keeps the file on disk.
QCoro::Task<void> GitClient::unstageFile(QString folder, GitFileChange file, bool hasHead) const {
    QStringList arguments =
        hasHead ? QStringList{QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--")}
                : QStringList{QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("--quiet"),
                              QStringLiteral("-r"), QStringLiteral("--")};
    // Both sides of a rename, so that unstaging it leaves neither staged.
    if (file.oldPath)
        arguments.append(*file.oldPath);
    arguments.append(file.path);
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments, literalPaths());
    co_await running;
}

QCoro::Task<void> GitClient::stageAll(QString folder, bool hasHead, GitStaging staging) const {
    QStringList arguments;
    // Unstaging follows the same split as unstageFile: reset refills the index from HEAD, and
    // without a HEAD the index is emptied. Neither touches the files themselves.
    if (staging == GitStaging::stage)
        arguments = {QStringLiteral("add"), QStringLiteral("--all")};
    else if (hasHead)
        arguments = {QStringLiteral("reset"), QStringLiteral("--quiet")};
    else
        arguments = {QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("--quiet"), QStringLiteral("-r"),
                     QStringLiteral(".")};
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments);
    co_await running;
}

QCoro::Task<void> GitClient::discard(QString folder, GitFileChange file) const {
    switch (file.status) {
    // HEAD has no version of an added file, so there is nothing to restore: it leaves the index
    // and the disk.
    case GitFileStatus::added: {
        QCoro::Task<void> removing = removeNewFile(folder, file.path);
        co_await removing;
        co_return;
    }
    // Undone from both ends. For a.txt renamed to b.txt, b.txt is removed first and a.txt is then
    // brought back from HEAD.
    case GitFileStatus::renamed: {
        QCoro::Task<void> removing = removeNewFile(folder, file.path);
        co_await removing;
        QCoro::Task<QByteArray> restoring =
            runner_.runBytes(folder, restoreFromHead(file.oldPath.value_or(file.path)), literalPaths());
        co_await restoring;
        co_return;
    }
    // The index doesn't know the file, so restore can't act on it. By default git clean refuses to
    // delete without --force.
    case GitFileStatus::untracked: {
        QCoro::Task<QByteArray> cleaning = runner_.runBytes(
            folder, {QStringLiteral("clean"), QStringLiteral("--force"), QStringLiteral("--"), file.path},
            literalPaths());
        co_await cleaning;
        co_return;
    }
    // These go back to the version in HEAD, whatever the index holds for them.
    case GitFileStatus::modified:
    case GitFileStatus::deleted:
    case GitFileStatus::conflicted: {
        QCoro::Task<QByteArray> restoring = runner_.runBytes(folder, restoreFromHead(file.path), literalPaths());
        co_await restoring;
        co_return;
    }
    }
}

QCoro::Task<void> GitClient::discardAll(QString folder) const {
    QCoro::Task<bool> headTask = hasHead(folder);
    const bool withHead = co_await headTask;
    // Only the chosen command is started. Without a HEAD there is nothing to reset to, so the
    // index is emptied, which turns each staged file into an untracked one for the clean below.
    QCoro::Task<QByteArray> resetting =
        withHead ? runner_.runBytes(folder, {QStringLiteral("reset"), QStringLiteral("--hard"),
                                             QStringLiteral("--quiet"), QStringLiteral("HEAD")})
                 : runner_.runBytes(folder, {QStringLiteral("read-tree"), QStringLiteral("--empty")});
    co_await resetting;
    // Has to come after the index is reset, because clean spares whatever the index still lists.
    // -d takes untracked folders too; ignored files stay, as -x isn't given.
    QCoro::Task<QByteArray> cleaning = runner_.runBytes(
        folder, {QStringLiteral("clean"), QStringLiteral("--force"), QStringLiteral("-d"), QStringLiteral("--quiet")});
    co_await cleaning;
}

// Stage applies the picked lines forward to the index, discard applies them in reverse to the work
// tree, and the remaining action takes them out of the index in reverse.
QCoro::Task<void> GitClient::applyLines(QString folder, QString diff, QSet<int> picked, GitLineAction action) const {
    // The last argument must agree with the direction chosen below: both mean reverse for
    // everything but stage. If no patch comes back, git isn't run at all.
    const std::optional<QString> patch = partialPatch(diff, picked, action != GitLineAction::stage);
    if (!patch)
        co_return;
    const GitApplyTarget target = action == GitLineAction::discard ? GitApplyTarget::workTree : GitApplyTarget::index;
    const GitApplyDirection direction =
        action == GitLineAction::stage ? GitApplyDirection::forward : GitApplyDirection::reverse;
    QCoro::Task<void> applying = applyPatch(folder, *patch, target, direction);
    co_await applying;
}

QCoro::Task<void> GitClient::applyPatch(QString folder, QString patch, GitApplyTarget target,
                                        GitApplyDirection direction) const {
    // --recount has git work out the line counts of each hunk itself, so headers that no longer
    // fit after lines were left out do no harm. Whitespace that git would complain about passes
    // without a warning.
    QStringList arguments{QStringLiteral("apply"), QStringLiteral("--recount"), QStringLiteral("--whitespace=nowarn")};
    // --cached changes the index alone; without it git patches the files and leaves the index as
    // it is.
    if (target == GitApplyTarget::index)
        arguments.append(QStringLiteral("--cached"));
    if (direction == GitApplyDirection::reverse)
        arguments.append(QStringLiteral("--reverse"));
    arguments.append(QStringLiteral("-"));
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments, withInput(patch));
    co_await running;
}

// Stops a commit while a file git reports as conflicted still has markers in it. Other files
// aren't scanned, so text that merely looks like a marker doesn't block a commit. Without a status
// there is nothing to check and the call succeeds.
QCoro::Task<void> GitClient::refuseConflictMarkers(QString folder) const {
    QCoro::Task<std::optional<GitStatus>> statusTask = status(folder);
    const std::optional<GitStatus> current = co_await statusTask;
    if (!current)
        co_return;
    QStringList conflicted;
    for (const GitFileChange &file : current->conflicts())
        conflicted.append(file.path);
    if (conflicted.isEmpty())
        co_return;
    // Reads files from disk, so it goes through runStoppable. The folder and the list are captured
    // as copies, so the function holds its own data and no reference into this coroutine.
    std::function<QStringList(const StopToken &)> scan = [folder, conflicted](const StopToken &) {
        QStringList marked;
        for (const QString &path : conflicted) {
            if (hasConflictMarkers(folder + u'/' + path))
                marked.append(path);
        }
        return marked;
    };
    QCoro::Task<QStringList> scanning = runStoppable(std::move(scan));
    const QStringList marked = co_await scanning;
    if (!marked.isEmpty())
        throw GitError(QStringLiteral("Resolve the conflicts in ") + marked.join(QStringLiteral(", ")) +
                       QStringLiteral(" first."));
}

// The check has to come before the add: staging a conflicted file marks it as resolved, after
// which the status would no longer list it and its markers would be committed.
QCoro::Task<void> GitClient::commitAll(QString folder, QString message) const {
    QCoro::Task<void> checking = refuseConflictMarkers(folder);
    co_await checking;
    QCoro::Task<QByteArray> adding = runner_.runBytes(folder, {QStringLiteral("add"), QStringLiteral("--all")});
    co_await adding;
    QCoro::Task<void> committing = commitStaged(folder, message);
    co_await committing;
}

// Commits just what the index holds. The message goes through standard input, so line breaks and a
// leading dash need no care.
QCoro::Task<void> GitClient::commitStaged(QString folder, QString message) const {
    // The user's own commit: the checks the project's hooks make belong to it.
    GitRunOptions options = withInput(message);
    options.hooks = GitHooks::run;
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("commit"), QStringLiteral("--file"), QStringLiteral("-")}, options);
    co_await running;
}

QCoro::Task<void> GitClient::undoLastCommit(QString folder) const {
    // Only asks whether HEAD has a parent. tryRun gives the failure back as a value, because a
    // missing parent is an expected answer here.
    QCoro::Task<GitRunResult> parentTask = runner_.tryRun(
        folder,
        {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"), QStringLiteral("HEAD~1")});
    const GitRunResult parent = co_await parentTask;
    // The first commit has no parent to go back to: the branch goes, and its files stay staged.
    QCoro::Task<QByteArray> undoing =
        parent ? runner_.runBytes(folder, {QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")})
               : runner_.runBytes(folder, {QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("HEAD")});
    // After the soft reset the undone commit's changes are staged, so committing again at once
    // would record the same content.
    co_await undoing;
}

// Untracked files go into the stash too and leave the work tree; ignored ones stay where they are.
QCoro::Task<void> GitClient::stash(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder, {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked")});
    co_await running;
}

// Takes the newest entry. If it conflicts with the work tree, git keeps the entry, so nothing
// stashed is lost.
QCoro::Task<void> GitClient::popStash(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, {QStringLiteral("stash"), QStringLiteral("pop")});
    co_await running;
}

// Pop removes the entry once it has applied without conflict; apply leaves it in the list in any
// case.
QCoro::Task<void> GitClient::applyStash(QString folder, QString ref, GitStashKeep keep) const {
    const QString action = keep == GitStashKeep::drop ? QStringLiteral("pop") : QStringLiteral("apply");
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, {QStringLiteral("stash"), action, ref});
    co_await running;
}

// Entries are numbered from the newest, so dropping stash@{0} turns stash@{1} into stash@{0}. A
// ref read before a drop may name another entry afterwards.
QCoro::Task<void> GitClient::dropStash(QString folder, QString ref) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, {QStringLiteral("stash"), QStringLiteral("drop"), ref});
    co_await running;
}

// Writes to the user's global configuration, so it holds for other repositories too, and a
// repository's own user.name still wins over it. The two values are set by separate runs: if the
// second fails, the new name stays.
QCoro::Task<void> GitClient::setIdentity(QString folder, QString name, QString email) const {
    QCoro::Task<QByteArray> naming =
        runner_.runBytes(folder, {QStringLiteral("config"), QStringLiteral("--global"),
                                  QStringLiteral("--end-of-options"), QStringLiteral("user.name"), name});
    co_await naming;
    QCoro::Task<QByteArray> addressing =
        runner_.runBytes(folder, {QStringLiteral("config"), QStringLiteral("--global"),
                                  QStringLiteral("--end-of-options"), QStringLiteral("user.email"), email});
    co_await addressing;
}

QCoro::Task<QStringList> GitClient::recentCommitMessages(QString folder) const {
    // Messages span several lines, so each is closed with a null character instead of being split
    // at line breaks. In a repository without commits the log fails, and the result is an empty
    // list.
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder, {QStringLiteral("log"), QStringLiteral("--max-count=10"), QStringLiteral("--no-merges"),
                                QStringLiteral("--format=%B%x00")});
    const GitRunResult output = co_await running;
    QStringList messages;
    if (!output)
        co_return messages;
    // For two commits the text is "two\n", null, "\none\n", null, "\n". Trimming gives "two" and
    // "one", and the blank rest after the last null is skipped.
    for (const QString &part : QString::fromUtf8(output.value()).split(QChar(u'\0'))) {
        const QString message = part.trimmed();
        if (!message.isEmpty() && messages.size() < 10)
            messages.append(message);
    }
    co_return messages;
}

// False in a repository without commits, where HEAD names a branch that doesn't exist yet. Any
// other failure of the command reads as false too.
QCoro::Task<bool> GitClient::hasHead(QString folder) const {
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                                QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    const GitRunResult output = co_await running;
    co_return output.ok();
}

// --force is needed because git otherwise refuses to drop an entry whose staged content differs
// from both HEAD and the file. If this step fails it throws, and the file on disk is left alone.
QCoro::Task<void> GitClient::removeNewFile(QString folder, QString path) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder,
                         {QStringLiteral("rm"), QStringLiteral("--cached"), QStringLiteral("--force"),
                          QStringLiteral("--quiet"), QStringLiteral("--"), path},
                         literalPaths());
    co_await running;
    // The path is turned into bytes for the system call. The result of unlink isn't looked at, so
    // a file already gone from disk is no error.
    const QByteArray file = fileNameBytes(folder + u'/' + path);
    ::unlink(file.constData());
}

}  // namespace pelto
