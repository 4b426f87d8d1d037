// GitClient: the diff of one file for the changes views and the history, a file's committed text for
// the editor's gutter, and the whole-change texts handed to a model for reviews, merges, merge
// requests and commit messages.
#include "features/git/git_client.h"

#include <QFileInfo>

#include "features/git/git_client_support.h"

namespace pelto {

namespace {

// For a rename the old path comes first, as in {"old.txt", "new.txt"}. Limited to the new path
// alone, git could not pair the two and would show new.txt as wholly added.
QStringList pathsOf(const GitFileChange &file) {
    QStringList paths;
    if (file.oldPath)
        paths.append(*file.oldPath);
    paths.append(file.path);
    return paths;
}

}  // namespace

// git diff leaves untracked files out, so the file is compared with nothing and each of its lines
// appears as added.
QCoro::Task<QString> GitClient::untrackedDiff(QString root, QString path) const {
    // git exits with 1 whenever the two sides differ, which against /dev/null is always.
    GitRunOptions options = literalPaths();
    options.allowedExitCodes = {0, 1};
    QCoro::Task<QString> running = runner_.run(
        root,
        {QStringLiteral("diff"), QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("/dev/null"), path},
        options);
    co_return co_await running;
}

// Shows staged and unstaged work as one change, because a diff against a commit compares it with
// the work tree. With "one" committed, "two" staged and "three" on disk the result is -one,
// +three. Without a commit diffBase supplies the empty tree.
QCoro::Task<QString> GitClient::diff(QString root, GitFileChange file, bool hasHead) const {
    if (file.status == GitFileStatus::untracked) {
        QCoro::Task<QString> untracked = untrackedDiff(root, file.path);
        co_return co_await untracked;
    }
    QCoro::Task<QString> baseTask = diffBase(root, hasHead);
    const QString base = co_await baseTask;
    QCoro::Task<QString> running = runner_.run(
        root, QStringList{QStringLiteral("diff"), QStringLiteral("-M"), base, QStringLiteral("--")} + pathsOf(file),
        literalPaths());
    co_return co_await running;
}

// Splits that whole change at the index: the staged part runs from the commit to the index, the
// unstaged part from the index to the work tree. In the same example these are -one, +two and
// -two, +three.
QCoro::Task<QString> GitClient::stageDiff(QString root, GitFileChange file, bool hasHead, GitDiffPart part) const {
    if (part == GitDiffPart::staged) {
        // No base is named, since a cached diff compares with HEAD and, where there is none yet,
        // shows all that is staged. That is why hasHead plays no part here.
        QCoro::Task<QString> running = runner_.run(root,
                                                   QStringList{QStringLiteral("diff"), QStringLiteral("--cached"),
                                                               QStringLiteral("-M"), QStringLiteral("--")} +
                                                       pathsOf(file),
                                                   literalPaths());
        co_return co_await running;
    }
    // With nothing staged the index adds no middle step, so the whole diff is the unstaged one.
    // This route also covers untracked files, for which a plain diff would print nothing.
    if (!file.staged) {
        QCoro::Task<QString> whole = diff(root, file, hasHead);
        co_return co_await whole;
    }
    // A staged rename is already in the index under its new name, so the new path alone is enough.
    QCoro::Task<QString> running =
        runner_.run(root, {QStringLiteral("diff"), QStringLiteral("--"), file.path}, literalPaths());
    co_return co_await running;
}

// Yields the first parent, also for a merge, and the empty tree for a root commit, so the result
// can always stand as the left side of a diff.
QCoro::Task<QString> GitClient::parentOf(QString folder, QString hash) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                                  QStringLiteral("1"), kEndOfOptions, hash});
    // The output is the commit's own hash followed by its parents, as in "C P1 P2". The parent is
    // therefore the second word, and a root commit gives just one.
    const QStringList words = gitLine(co_await running).trimmed().split(u' ', Qt::SkipEmptyParts);
    if (words.size() >= 2)
        co_return words[1];
    QCoro::Task<QString> emptyTree = diffBase(folder, false);
    co_return co_await emptyTree;
}

QCoro::Task<QString> GitClient::commitFileDiff(QString root, GitCommit commit, GitFileChange file) const {
    // value(0) yields an empty string for a commit without parents, where indexing would be out of
    // range. A merge is compared with its first parent only.
    QString parent = commit.parents.value(0);
    if (parent.isEmpty()) {
        QCoro::Task<QString> emptyTree = diffBase(root, false);
        parent = co_await emptyTree;
    }
    QCoro::Task<QString> running = runner_.run(root,
                                               QStringList{QStringLiteral("diff"), QStringLiteral("-M"), kEndOfOptions,
                                                           parent, commit.hash, QStringLiteral("--")} +
                                                   pathsOf(file),
                                               literalPaths());
    co_return co_await running;
}

QCoro::Task<std::optional<QString>> GitClient::commitDiff(QString folder, QString revision) const {
    // The suffix ^{commit} follows a tag to its commit and fails for a tree or a file.
    // kEndOfOptions makes git take a text such as "--all" as a name. The check comes first so that
    // a bad name ends in nullopt and not in an error from git show.
    QCoro::Task<GitRunResult> verifying =
        runner_.tryRun(folder, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                kEndOfOptions, revision + QStringLiteral("^{commit}")});
    const GitRunResult verified = co_await verifying;
    if (!verified)
        co_return std::nullopt;
    QCoro::Task<QString> running =
        runner_.run(folder, {QStringLiteral("show"), QStringLiteral("-M"),
                             QStringLiteral("--format=commit %H%nAuthor: %an%nDate: %ad%n%n%B"), kEndOfOptions,
                             revision, QStringLiteral("--")});
    co_return cutForModel(co_await running, kReviewDiffLimit);
}

// Returns one text for everything since the start point, committed or not, with untracked files at
// the end. Without a base the start is HEAD or the empty tree; a folder without a status gives an
// empty text.
QCoro::Task<QString> GitClient::reviewDiff(QString folder, std::optional<QString> base) const {
    QCoro::Task<std::optional<GitStatus>> statusTask = status(folder);
    const std::optional<GitStatus> current = co_await statusTask;
    if (!current)
        co_return QString();
    QString start;
    if (base) {
        // Starting at the common ancestor keeps later commits of the base from showing up as
        // reversed changes. Unrelated histories have no such ancestor, and the call then fails
        // with a GitError.
        QCoro::Task<QByteArray> mergeBase = runner_.runBytes(
            current->root, {QStringLiteral("merge-base"), kEndOfOptions, QStringLiteral("HEAD"), *base});
        start = gitLine(co_await mergeBase).trimmed();
    } else {
        QCoro::Task<QString> baseTask = diffBase(current->root, current->hasHead);
        start = co_await baseTask;
    }
    QCoro::Task<QString> running = runner_.run(
        current->root, {QStringLiteral("diff"), QStringLiteral("-M"), kEndOfOptions, start, QStringLiteral("--")});
    QString text = co_await running;
    // The status lists files by path; past the limit one more diff would only be cut away.
    for (const GitFileChange &file : current->files) {
        if (file.status != GitFileStatus::untracked)
            continue;
        // A text of exactly the limit goes on, because cutForModel would leave it whole and
        // without its mark although a file is still to come.
        if (text.size() > kReviewDiffLimit)
            break;
        QCoro::Task<QString> untracked = untrackedDiff(current->root, file.path);
        text += co_await untracked;
    }
    co_return cutForModel(text, kReviewDiffLimit);
}

// Two dots list the commits that only the branch has; three dots diff from the common ancestor to
// the branch, so work done only on HEAD stays out of the text.
QCoro::Task<QString> GitClient::mergeDiff(QString folder, QString branch) const {
    QCoro::Task<QString> logTask =
        runner_.run(folder, {QStringLiteral("log"), QStringLiteral("--no-merges"), QStringLiteral("--format=- %s"),
                             kEndOfOptions, QStringLiteral("HEAD..") + branch, QStringLiteral("--")});
    const QString commits = (co_await logTask).trimmed();
    QCoro::Task<QString> diffTask = runner_.run(folder, {QStringLiteral("diff"), QStringLiteral("-M"), kEndOfOptions,
                                                         QStringLiteral("HEAD...") + branch, QStringLiteral("--")});
    const QString changes = co_await diffTask;
    co_return cutForModel(QStringLiteral("Commits:\n") + commits + QStringLiteral("\n\n") + changes, kReviewDiffLimit);
}

// The mirror image of mergeDiff: here HEAD is the side to be merged. Messages come whole and
// oldest first, each in its own tags because a body can span several lines. Uncommitted work is
// not included.
QCoro::Task<QString> GitClient::mergeRequestChanges(QString folder, QString base) const {
    QCoro::Task<QString> logTask =
        runner_.run(folder, {QStringLiteral("log"), QStringLiteral("--no-merges"), QStringLiteral("--reverse"),
                             QStringLiteral("--format=<commit>%n%B</commit>"), kEndOfOptions,
                             base + QStringLiteral("..HEAD"), QStringLiteral("--")});
    const QString commits = (co_await logTask).trimmed();
    QCoro::Task<QString> diffTask = runner_.run(folder, {QStringLiteral("diff"), QStringLiteral("-M"), kEndOfOptions,
                                                         base + QStringLiteral("...HEAD"), QStringLiteral("--")});
    const QString changes = co_await diffTask;
    co_return cutForModel(QStringLiteral("Commits:\n") + commits + QStringLiteral("\n\n") + changes,
                          kMergeRequestChangesLimit);
}

// Unlike reviewDiff this names untracked files without their content. The list follows the diff,
// so when the text is too long the names are cut before the changes are.
QCoro::Task<QString> GitClient::summary(QString folder) const {
    QCoro::Task<std::optional<GitStatus>> statusTask = status(folder);
    const std::optional<GitStatus> current = co_await statusTask;
    if (!current)
        co_return QString();
    QCoro::Task<QString> baseTask = diffBase(current->root, current->hasHead);
    const QString base = co_await baseTask;
    QCoro::Task<QString> running = runner_.run(
        current->root, {QStringLiteral("diff"), QStringLiteral("-M"), kEndOfOptions, base, QStringLiteral("--")});
    const QString changes = co_await running;
    // The diff stays in the list even when empty, so a change of new files only begins with a line
    // break.
    QStringList parts{changes};
    QStringList newFiles;
    for (const GitFileChange &file : current->files) {
        if (file.status == GitFileStatus::untracked)
            newFiles.append(file.path);
    }
    if (!newFiles.isEmpty())
        parts.append(QStringLiteral("New files:\n") + newFiles.join(u'\n'));
    co_return cutForModel(parts.join(u'\n'), kCommitSummaryLimit);
}

// The "./" in the revisions makes git look up the name relative to the folder it runs in, so the
// repository's root need not be known. A file in neither place, or a folder outside any
// repository, gives nullopt.
QCoro::Task<std::optional<QString>> GitClient::committedText(QString file) const {
    const QFileInfo info(file);
    const QString folder = info.path();
    const QString name = info.fileName();
    // The committed copy first, then the staged one of a file that was only added.
    const QStringList revisions{QStringLiteral("HEAD:./"), QStringLiteral(":./")};
    // The first hit ends the search, so a committed file yields its HEAD text even when a newer
    // one is staged.
    for (const QString &revision : revisions) {
        QCoro::Task<GitRunResult> running = runner_.tryRun(folder, {QStringLiteral("show"), revision + name});
        const GitRunResult shown = co_await running;
        if (shown)
            co_return QString::fromUtf8(shown.value());
    }
    co_return std::nullopt;
}

}  // namespace pelto
