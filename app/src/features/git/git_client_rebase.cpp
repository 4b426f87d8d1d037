// GitClient: merges, rebases and the interactive rebase. A merge or rebase that stops at conflicts
// answers true instead of failing; git's own state then tells the Changes panel to go on.
#include "features/git/git_client.h"

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "features/git/git_client_support.h"
#include "features/git/git_history_parsers.h"
#include "shared/core/file_name_text.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Shared by `rebaseStep` and `interactiveRebase`. The `true` command exits with success without
// touching the file it is given, which git takes as a finished edit.
GitRunOptions rebaseOptions() {
    GitRunOptions options;
    options.timeout = kGitRemoteTimeout;
    // Git never opens an editor and keeps the prepared messages as they are.
    options.env[QStringLiteral("GIT_EDITOR")] = QStringLiteral("true");
    return options;
}

// Creates or truncates the file and answers true only if all bytes were written and the close
// succeeded. On failure a partly written file may stay behind.
bool writeWhole(const QString &file, const QByteArray &bytes) {
    const int fd = ::open(fileNameBytes(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        // A write may accept fewer bytes than asked. If 4096 of 10000 are taken, the next round
        // starts at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0 && errno != EINTR) {
            ::close(fd);
            return false;
        }
        // An interrupted write gives -1, which must not move the offset back. Clamped to 0, it
        // makes the loop repeat the same write.
        written += std::max<ssize_t>(n, 0);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return ::close(fd) == 0;
}

// Empties and recreates the rebase folder, then writes the plan's message files and todo file.
// Answers the first failure's sentence, or an empty text.
QString writeRebaseFolder(const QString &folder, const std::vector<GitRebaseStep> &plan) {
    const QByteArray path = fileNameBytes(folder);
    // Whatever an earlier rebase left there goes; a file that cannot be removed fails a write below.
    ::nftw(
        path.constData(),
        [](const char *entry, const struct stat *, int, struct FTW *) {
            ::remove(entry);
            // Zero keeps the walk going even after a removal failed. FTW_DEPTH visits a folder's
            // contents before the folder itself, so it is empty when its turn comes, and FTW_PHYS
            // removes a symbolic link without following it to its target.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
    // Creates just the last level, so the parent must exist. EEXIST is accepted because the folder
    // stays when something in it couldn't be removed.
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
        return QStringLiteral("Couldn't create the rebase folder ") + folder + QStringLiteral(".");
    for (size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].action != GitRebaseAction::reword)
            continue;
        // The file is named by the step's place in the whole plan, not by a count of reworded
        // steps: with rewords at places 0 and 2, the numbers used are 0 and 2.
        const QString file = rebaseMessageFile(folder, int(i));
        if (!writeWhole(file, plan[i].message.value_or(QString()).toUtf8()))
            return QStringLiteral("Couldn't write ") + file + QStringLiteral(".");
    }
    const QString todo = folder + QStringLiteral("/todo.txt");
    if (!writeWhole(todo, fileNameBytes(rebaseTodoText(plan, folder))))
        return QStringLiteral("Couldn't write ") + todo + QStringLiteral(".");
    return {};
}

}  // namespace

// Answers false when git finished, true when the merge stopped and waits for the user, and throws
// git's error otherwise. `--no-ff` makes a merge commit even where a fast-forward would do,
// `--no-edit` takes the prepared message, and `--end-of-options` keeps a branch name with a
// leading dash from being read as an option.
QCoro::Task<bool> GitClient::merge(QString folder, QString branch) const {
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder, {QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("--no-edit"),
                                QStringLiteral("--end-of-options"), branch});
    const GitRunResult result = co_await running;
    if (result)
        co_return false;
    // The exit code can't tell conflicts from a merge that never began, such as one with an
    // unknown branch. The status can: it has a merge message exactly while MERGE_HEAD exists.
    QCoro::Task<std::optional<GitStatus>> statusTask = status(folder);
    const std::optional<GitStatus> after = co_await statusTask;
    if (after && after->mergeMessage)
        co_return true;
    // No merge is in progress, so the error of the merge command itself is passed on.
    throw result.error();
}

QCoro::Task<void> GitClient::abortMerge(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, {QStringLiteral("merge"), QStringLiteral("--abort")});
    co_await running;
}

// The order matters. `add --all` marks conflicted files as resolved, so the check for leftover
// markers has to come first, or the markers could end up in the commit. Answers as `rebaseStep`
// does: true if the rebase stopped again, at a later commit for example.
QCoro::Task<bool> GitClient::continueRebase(QString folder) const {
    QCoro::Task<void> checking = refuseConflictMarkers(folder);
    co_await checking;
    QCoro::Task<QByteArray> adding = runner_.runBytes(folder, {QStringLiteral("add"), QStringLiteral("--all")});
    co_await adding;
    QCoro::Task<bool> stepping = rebaseStep(folder, {QStringLiteral("rebase"), QStringLiteral("--continue")});
    co_return co_await stepping;
}

// Leaves out the commit the rebase stopped at. Its changes are dropped, so there is no marker
// check and nothing to stage.
QCoro::Task<bool> GitClient::skipRebase(QString folder) const {
    QCoro::Task<bool> stepping = rebaseStep(folder, {QStringLiteral("rebase"), QStringLiteral("--skip")});
    co_return co_await stepping;
}

// Gives up the rebase and puts the branch back where it was before it began.
QCoro::Task<void> GitClient::abortRebase(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, {QStringLiteral("rebase"), QStringLiteral("--abort")});
    co_await running;
}

// Runs one rebase command and sorts its outcome: false when it succeeded, true when it failed but
// left a rebase in progress, and an exception when it failed with none.
QCoro::Task<bool> GitClient::rebaseStep(QString folder, QStringList arguments) const {
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, arguments, rebaseOptions());
    const GitRunResult result = co_await running;
    if (result)
        co_return false;
    // Git keeps its state folder while a rebase is paused, so finding progress there means the
    // failure was a stop and not an end.
    QCoro::Task<std::optional<GitRebaseProgress>> progressTask = rebaseProgress(folder);
    const std::optional<GitRebaseProgress> progress = co_await progressTask;
    if (progress)
        co_return true;
    throw result.error();
}

// Asks git for the place instead of joining ".git" to the folder, because in a linked worktree
// ".git" is a file. Git may answer with a relative path, which is made absolute here so that it
// holds for any working directory.
QCoro::Task<QString> GitClient::rebaseFolder(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder, {QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("pelto-rebase")});
    co_return absoluteGitPath(folder, gitLine(co_await running).trimmed());
}

QCoro::Task<bool> GitClient::interactiveRebase(QString folder, std::vector<GitRebaseStep> plan) const {
    if (plan.empty())
        co_return false;
    QCoro::Task<QString> folderTask = rebaseFolder(folder);
    const QString rebaseFiles = co_await folderTask;
    // The job holds copies of the path and the plan, so it doesn't depend on this coroutine's
    // variables. It reports failure as a sentence, which becomes a GitError once the job is done.
    std::function<QString(const StopToken &)> write = [rebaseFiles, plan](const StopToken &) {
        return writeRebaseFolder(rebaseFiles, plan);
    };
    QCoro::Task<QString> writing = runStoppable(std::move(write));
    const QString failure = co_await writing;
    if (!failure.isEmpty())
        throw GitError(failure);

    GitRunOptions options = rebaseOptions();
    // Git calls the sequence editor with its own todo file last: the copy puts the plan there.
    options.env[QStringLiteral("GIT_SEQUENCE_EDITOR")] =
        QStringLiteral("cp ") + shellQuote(rebaseFiles + QStringLiteral("/todo.txt"));
    // Without a base commit the plan reaches back to the first commit, and `--root` lets git
    // rewrite that one as well.
    const std::optional<QString> base = rebaseBase(plan);
    // `--autostash` sets uncommitted changes aside and applies them again at the end; without it
    // git refuses to start on a changed working tree.
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder,
                       {QStringLiteral("rebase"), QStringLiteral("--interactive"), QStringLiteral("--autostash"),
                        base ? *base : QStringLiteral("--root")},
                       options);
    const GitRunResult result = co_await running;
    if (result)
        co_return false;
    // Told apart as in `rebaseStep`: a remaining state folder means that the rebase is paused.
    QCoro::Task<std::optional<GitRebaseProgress>> progressTask = rebaseProgress(folder);
    const std::optional<GitRebaseProgress> progress = co_await progressTask;
    if (progress)
        co_return true;
    throw result.error();
}

// Lists the commits from `commit` to HEAD, both included and oldest first, which is the order a
// rebase replays them in. Throws if the commit isn't part of HEAD's history or if a merge lies in
// the range.
QCoro::Task<std::vector<GitCommit>> GitClient::rebaseCommits(QString folder, QString commit) const {
    // Git exits with a failure code when the commit is no ancestor. A commit counts as its own
    // ancestor, so HEAD itself is accepted.
    QCoro::Task<GitRunResult> ancestry =
        runner_.tryRun(folder, {QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"),
                                QStringLiteral("--end-of-options"), commit, QStringLiteral("HEAD")});
    const GitRunResult isAncestor = co_await ancestry;
    if (!isAncestor)
        throw GitError(QStringLiteral("That commit isn't in the checked-out branch's history."));
    // Prints one line with the commit's hash followed by those of its parents, so a commit without
    // parents gives a single word.
    QCoro::Task<QByteArray> parentsTask =
        runner_.runBytes(folder, {QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                                  QStringLiteral("1"), QStringLiteral("--end-of-options"), commit});
    const QStringList words = gitLine(co_await parentsTask).trimmed().split(u' ', Qt::SkipEmptyParts);
    // A range leaves out its starting point, so it starts at the parent to keep `commit` in. "c p"
    // has two words and gives `commit^..HEAD`; "c" alone has no parent for `^` to name, so the
    // whole history of HEAD is taken.
    const QString range = words.size() < 2 ? QStringLiteral("HEAD") : commit + QStringLiteral("^..HEAD");
    // The format puts 0x1f between fields and 0x1e after each commit, so spaces and commas in
    // names or subjects don't split a field. The closing `--` makes git read the range as a
    // revision and not as a file name.
    QCoro::Task<QByteArray> logTask =
        runner_.runBytes(folder, {QStringLiteral("log"), QStringLiteral("--reverse"), QStringLiteral("--topo-order"),
                                  QStringLiteral("--format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%D%x1f%s%x1e"),
                                  QStringLiteral("--end-of-options"), range, QStringLiteral("--")});
    std::vector<GitCommit> commits = parseGitLog(QString::fromUtf8(co_await logTask));
    // Covers the chosen commit too: if it is itself a merge, the list is refused.
    for (const GitCommit &each : commits) {
        if (each.parents.size() > 1)
            throw GitError(
                QStringLiteral("There's a merge among these commits, which an interactive rebase would flatten."));
    }
    co_return commits;
}

}  // namespace pelto
