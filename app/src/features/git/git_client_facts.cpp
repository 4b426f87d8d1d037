// GitClient: short questions other features ask about a repository, the agent's snapshot, which
// files of a restore point git history can give back, and the worktree commands.
#include "features/git/git_client.h"

#include <algorithm>

#include "features/git/git_client_support.h"
#include "features/git/git_status_parser.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"

namespace pelto {

namespace {

// Every path gets its own closing NUL, the last one included, which is the framing check-ignore
// expects with --stdin and -z. The list a, b becomes a NUL b NUL, so names with spaces or line
// feeds stay whole.
QByteArray nulTerminated(const QStringList &paths) {
    QByteArray bytes;
    for (const QString &path : paths)
        bytes += fileNameBytes(path) + '\0';
    return bytes;
}

// Lets topLevel, head and currentBranch answer nullopt when git succeeds but prints nothing, so
// their callers need no second test for an empty string.
std::optional<QString> nonEmpty(QString text) { return text.isEmpty() ? std::nullopt : std::optional(std::move(text)); }

}  // namespace

// A missing folder is answered before git is started. The caller gets the same nullopt for a
// missing folder, a folder outside any work tree and empty output, so this cannot be used to tell
// them apart.
QCoro::Task<std::optional<QString>> GitClient::topLevel(QString folder) const {
    if (!folderExists(folder))
        co_return std::nullopt;
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    const GitRunResult result = co_await running;
    co_return result ? nonEmpty(gitLine(result.value())) : std::nullopt;
}

// Linked worktrees share one common git folder, which sits inside the main worktree. Asked from a
// linked worktree, git therefore still names the main one's .git, and its parent is the answer.
QCoro::Task<std::optional<QString>> GitClient::mainWorktree(QString folder) const {
    if (!folderExists(folder))
        co_return std::nullopt;
    QCoro::Task<GitRunResult> running = runner_.tryRun(
        folder,
        {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-common-dir")});
    const GitRunResult result = co_await running;
    if (!result)
        co_return std::nullopt;
    const QString common = gitLine(result.value()).trimmed();
    // A bare repository or a separate git folder has no main worktree around its git folder.
    if (!common.endsWith(QLatin1String("/.git")))
        co_return std::nullopt;
    // Five is the length of "/.git", so /work/repo/.git becomes /work/repo.
    co_return common.chopped(5);
}

// With --verify --quiet a repository without commits makes git fail silently, which turns into
// nullopt here. A plain rev-parse would echo the word HEAD in its output instead.
QCoro::Task<std::optional<QString>> GitClient::head(QString folder) const {
    if (!folderExists(folder))
        co_return std::nullopt;
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                                QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    const GitRunResult result = co_await running;
    co_return result ? nonEmpty(gitLine(result.value()).trimmed()) : std::nullopt;
}

// Reads the name HEAD points at, not a commit, so a new repository without commits already has a
// branch here. A detached HEAD is no symbolic ref: git fails and the answer is nullopt.
QCoro::Task<std::optional<QString>> GitClient::currentBranch(QString folder) const {
    QCoro::Task<GitRunResult> running = runner_.tryRun(
        folder,
        {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    const GitRunResult result = co_await running;
    co_return result ? nonEmpty(gitLine(result.value()).trimmed()) : std::nullopt;
}

// Asks for the remote's own default first and falls back to four usual names. The answer may carry
// the remote's prefix, such as origin/main, and then still works as a revision; snapshot cuts the
// prefix off for display.
QCoro::Task<std::optional<QString>> GitClient::defaultBranch(QString folder) const {
    QCoro::Task<GitRunResult> originHead = runner_.tryRun(
        folder,
        {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("refs/remotes/origin/HEAD")});
    const GitRunResult answer = co_await originHead;
    if (answer)
        co_return gitLine(answer.value()).trimmed();
    for (const QString &candidate : {QStringLiteral("main"), QStringLiteral("master"), QStringLiteral("origin/main"),
                                     QStringLiteral("origin/master")}) {
        // One check at a time, because the order decides: with both main and master present, main
        // wins. The ^{commit} suffix makes git fail unless the name leads to a commit, so an
        // unborn main does not count.
        QCoro::Task<GitRunResult> check =
            runner_.tryRun(folder, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                    candidate + QStringLiteral("^{commit}")});
        const GitRunResult found = co_await check;
        if (found)
            co_return candidate;
    }
    co_return std::nullopt;
}

// Counts what HEAD reaches and the branch does not: if HEAD has two commits on top of the branch,
// git prints 2. An unknown branch gives nullopt, not zero, and --end-of-options keeps a name that
// starts with a dash from being read as an option.
QCoro::Task<std::optional<qint64>> GitClient::commitsAhead(QString folder, QString branch) const {
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder, {QStringLiteral("rev-list"), QStringLiteral("--count"),
                                QStringLiteral("--end-of-options"), branch + QStringLiteral("..HEAD")});
    const GitRunResult result = co_await running;
    if (!result)
        co_return std::nullopt;
    co_return parseGitCount(result.value().trimmed());
}

// Uses runBytes where the questions above use tryRun, so an unknown remote reaches the caller as a
// thrown GitError and not as an empty answer.
QCoro::Task<QString> GitClient::remoteUrl(QString folder, QString remote) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--"), remote});
    co_return gitLine(co_await running).trimmed();
}

// Tracked files come from the index, so one deleted from disk is still listed. Untracked files are
// added unless an ignore rule covers them. A git failure is nullopt, which callers can tell from
// an empty repository's empty list.
QCoro::Task<std::optional<QStringList>> GitClient::listFiles(QString folder) const {
    QCoro::Task<GitRunResult> running =
        runner_.tryRun(folder, {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--cached"),
                                QStringLiteral("--others"), QStringLiteral("--exclude-standard")});
    const GitRunResult result = co_await running;
    if (!result)
        co_return std::nullopt;
    QStringList files = gitNulList(result.value());
    // Git repeats a path only for the stages of an unmerged file, one after another, so dropping
    // repeats of the previous path removes them all without hashing every path.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    co_return files;
}

// The sink gets git's raw output without any splitting here, so it has to find the NULs itself.
// Pieces of the two lists can interleave, which is why each carries the tracked flag and needs a
// buffer of its own. When the result is false, the sink may already have received part of a list.
QCoro::Task<bool> GitClient::streamFiles(QString folder,
                                         std::function<void(QByteArrayView piece, bool tracked)> sink) const {
    GitRunOptions trackedOptions;
    trackedOptions.onOutput = [sink](QByteArrayView piece) { sink(piece, true); };
    GitRunOptions untrackedOptions;
    untrackedOptions.onOutput = [sink](QByteArrayView piece) { sink(piece, false); };
    // Both start at once: the untracked run walks the folder while the tracked list is searched.
    QCoro::Task<GitRunResult> tracked =
        runner_.tryRun(folder, {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--cached")},
                       std::move(trackedOptions));
    QCoro::Task<GitRunResult> untracked =
        runner_.tryRun(folder,
                       {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                        QStringLiteral("--exclude-standard")},
                       std::move(untrackedOptions));
    // Both runs are awaited before either result is judged, so a failed tracked list does not end
    // the call while the untracked run is still feeding the sink.
    const GitRunResult trackedResult = co_await tracked;
    const GitRunResult untrackedResult = co_await untracked;
    co_return bool(trackedResult) && bool(untrackedResult);
}

QCoro::Task<QSet<QString>> GitClient::ignored(QString folder, QStringList paths) const {
    if (paths.isEmpty())
        co_return {};
    GitRunOptions options;
    // check-ignore exits with 1 when none of the paths is ignored. That is an answer, so it has to
    // be allowed here or it would count as a failure.
    options.allowedExitCodes = {0, 1};
    options.input = nulTerminated(paths);
    QCoro::Task<GitRunResult> running = runner_.tryRun(
        folder, {QStringLiteral("check-ignore"), QStringLiteral("--stdin"), QStringLiteral("-z")}, options);
    const GitRunResult result = co_await running;
    if (!result)
        co_return {};
    // Keeps the result a subset of the paths asked about, in the same spelling, so callers can
    // look up their own strings in it.
    const QSet<QString> given(paths.cbegin(), paths.cend());
    QSet<QString> found;
    for (const QString &path : gitNulList(result.value())) {
        if (given.contains(path))
            found.insert(path);
    }
    co_return found;
}

// The status decides the outcome: nullopt for a missing folder or one outside a work tree, an
// exception when the status fails inside one. The other commands merely fill fields.
QCoro::Task<std::optional<GitSnapshot>> GitClient::snapshot(QString folder) const {
    if (!folderExists(folder))
        co_return std::nullopt;
    // Every command starts at once, in the folder itself: the snapshot is what a new chat waits for
    // before its first request, and a first round that found the repository's top cost a whole
    // git start. Status paths stay relative to the top, as they would be run from there. The slow
    // status starts first, so the others' starts do not hold it back.
    auto statusTask = runner_.tryRun(
        folder, {QStringLiteral("-c"), QStringLiteral("status.relativePaths=false"), QStringLiteral("status"),
                 QStringLiteral("--short"), QStringLiteral("--untracked-files=normal")});
    auto branchTask = currentBranch(folder);
    auto defaultTask = defaultBranch(folder);
    auto logTask = runner_.tryRun(folder, {QStringLiteral("log"), QStringLiteral("--oneline"),
                                           QStringLiteral("--no-decorate"), QStringLiteral("--max-count=5")});
    // The last three answers may be missing without harm: a detached HEAD, no known default branch
    // or a repository without commits leaves its field empty, and the snapshot is still made.
    const GitRunResult statusOutput = co_await statusTask;
    const std::optional<QString> branch = co_await branchTask;
    const std::optional<QString> defaultName = co_await defaultTask;
    const GitRunResult logOutput = co_await logTask;
    if (!statusOutput) {
        // Only a status that failed asks whether the folder is in a work tree at all: outside one
        // there is no snapshot, and that is no failure.
        QCoro::Task<std::optional<QString>> topTask = topLevel(folder);
        if (!co_await topTask)
            co_return std::nullopt;
        // The folder does have a top level, so the failed status is a real error, for example an
        // index that cannot be read.
        throw statusOutput.error();
    }

    GitSnapshot snapshot;
    snapshot.branch = branch;
    // "origin/" is seven characters long, so origin/main becomes main, while a local master is
    // kept as it is.
    if (defaultName)
        snapshot.defaultBranch = defaultName->startsWith(QLatin1String("origin/")) ? defaultName->mid(7) : *defaultName;
    for (const QString &line : QString::fromUtf8(statusOutput.value()).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Lines past the limit are counted, not kept: with a limit of 40, a status of 45 lines
        // gives 40 lines and a count of 5.
        if (snapshot.statusLines.size() < GitSnapshot::kMaxStatusLines) {
            // Trims the end alone, because the first two columns are status codes and a leading
            // space has a meaning. " M a.txt" is a change not yet staged; without its space it
            // would read as a staged one.
            qsizetype end = line.size();
            while (end > 0 && line.at(end - 1).isSpace())
                --end;
            snapshot.statusLines.append(line.left(end));
        } else {
            ++snapshot.moreStatusLines;
        }
    }
    // The log fails in a repository without commits, and the list then stays empty.
    if (logOutput) {
        for (const QString &line : QString::fromUtf8(logOutput.value()).split(u'\n')) {
            if (!line.trimmed().isEmpty())
                snapshot.recentCommits.append(line.trimmed());
        }
    }
    co_return snapshot;
}

// A path qualifies when it differs between the commit and HEAD and has no uncommitted change. With
// a1 in the commit and a2 in HEAD, a file holding a2 on disk is returned and one holding a3 is
// not, since git has no commit of a3. The results are the caller's own path strings, and a failed
// step gives an empty set.
QCoro::Task<QSet<QString>> GitClient::filesFromHistory(QString folder, QString commit, QStringList paths) const {
    QCoro::Task<std::optional<QString>> topTask = topLevel(folder);
    const std::optional<QString> top = co_await topTask;
    if (!top)
        co_return {};
    // The root and the given paths are both made canonical, so a path that goes through a symbolic
    // link still matches the repository it leads to.
    const QString root = canonicalPath(normalizePath(*top));
    QHash<QString, QString> givenByRelative;
    for (const QString &path : paths) {
        const QString canonical = canonicalPath(normalizePath(path));
        // The size test leaves out the root itself. For the root /r, the path /r/sub/c.txt gets
        // the key sub/c.txt; a root that already ends in a slash has no separator to skip. Two
        // spellings of one file share a key, and the later one replaces the earlier.
        if (canonical.size() > root.size() && isInsideFolder(canonical, root))
            givenByRelative.insert(canonical.mid(root.size() + (root.endsWith(u'/') ? 0 : 1)), path);
    }
    if (givenByRelative.isEmpty())
        co_return {};
    QCoro::Task<std::optional<QString>> headTask = head(root);
    const std::optional<QString> current = co_await headTask;
    // Nothing can differ between HEAD and itself, so the remaining git runs are spared.
    if (!current || *current == commit)
        co_return {};
    // Checks by exit code that the commit is still in the repository, since a restore point may
    // name one that is gone or that belongs elsewhere.
    QCoro::Task<GitRunResult> checkTask =
        runner_.tryRun(root, {QStringLiteral("cat-file"), QStringLiteral("-e"), QStringLiteral("--end-of-options"),
                              commit + QStringLiteral("^{commit}")});
    const GitRunResult check = co_await checkTask;
    if (!check)
        co_return {};

    // Pathspecs are read relative to the folder a command runs in, so these run in the top folder.
    QStringList pathspecs{QStringLiteral("--")};
    // The literal prefix makes characters such as * and [ in a file name match themselves and not
    // other files.
    for (auto it = givenByRelative.cbegin(); it != givenByRelative.cend(); ++it)
        pathspecs.append(QStringLiteral(":(literal)") + it.key());
    auto diffTask =
        runner_.tryRun(root, QStringList{QStringLiteral("diff"), QStringLiteral("--name-only"),
                                         QStringLiteral("--no-renames"), QStringLiteral("-z"), commit, *current} +
                                 pathspecs);
    // Renames must be off here: with -z, git follows a rename's record with a second, bare path,
    // and the loop below would cut three characters off it.
    auto statusTask =
        runner_.tryRun(root, QStringList{QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
                                         QStringLiteral("--untracked-files=all"), QStringLiteral("--no-renames")} +
                                 pathspecs);
    const GitRunResult diff = co_await diffTask;
    const GitRunResult changes = co_await statusTask;
    if (!diff || !changes)
        co_return {};
    QSet<QString> changedNow;
    for (const QByteArrayView record : splitBytes(changes.value(), '\0')) {
        // A record is two status letters, a space and the path, so " M a.txt" cut at 3 leaves
        // a.txt. The length test asks for at least one character of path and also drops the empty
        // piece after the last NUL.
        if (record.size() >= 4)
            changedNow.insert(fileNameText(record.sliced(3)));
    }
    QSet<QString> restorable;
    for (const QString &path : gitNulList(diff.value())) {
        // Git's paths and the keys are both relative to the top folder, so they compare directly;
        // the lookup then brings back the caller's spelling.
        if (!changedNow.contains(path) && givenByRelative.contains(path))
            restorable.insert(givenByRelative.value(path));
    }
    co_return restorable;
}

// The -b option creates the branch, so git refuses a name that exists already. Without a base the
// branch starts at the HEAD of the folder, and --no-track keeps a base such as origin/main from
// becoming its upstream.
QCoro::Task<void> GitClient::addWorktree(QString folder, QString path, QString branch,
                                         std::optional<QString> base) const {
    QStringList arguments{QStringLiteral("worktree"),
                          QStringLiteral("add"),
                          QStringLiteral("--no-track"),
                          QStringLiteral("-b"),
                          branch,
                          QStringLiteral("--end-of-options"),
                          path};
    if (base)
        arguments.append(*base);
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments);
    co_await running;
}

// When the worktree's folder is gone there is nothing to remove, and prune also clears the records
// of other worktrees whose folders have vanished. Otherwise git decides, and its refusal is sorted
// into two kinds of error below.
QCoro::Task<void> GitClient::removeWorktree(QString folder, QString path, GitForce force) const {
    if (!folderExists(path)) {
        // Deleted by hand: only git's record of it is left.
        QCoro::Task<QByteArray> pruning =
            runner_.runBytes(folder, {QStringLiteral("worktree"), QStringLiteral("prune")});
        co_await pruning;
        co_return;
    }
    QStringList arguments{QStringLiteral("worktree"), QStringLiteral("remove")};
    if (force == GitForce::yes)
        arguments.append(QStringLiteral("--force"));
    arguments << QStringLiteral("--end-of-options") << path;
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, arguments);
    const GitRunResult result = co_await running;
    if (result)
        co_return;
    // Git's refusal to remove a worktree with changes suggests --force in its message, and that
    // text is what tells this case from other failures. The match depends on git's wording, so the
    // option name must stay exact.
    if (force == GitForce::no && result.error().message().contains(QLatin1String("--force")))
        throw GitDirtyWorktreeError(result.error().message());
    throw result.error();
}

// A file has to pass two filters: the patterns in the include file, then git's own ignore rules.
// If the include file names *.env and notes.txt but git ignores just *.env, then local.env is
// returned and notes.txt is not.
QCoro::Task<QStringList> GitClient::worktreeIncludes(QString root) const {
    const QString includeFile = root + QStringLiteral("/.worktreeinclude");
    if (!pathExists(includeFile))
        co_return {};
    // The include file's patterns are handed to git as if they were ignore patterns, so --others
    // --ignored lists the untracked files they match.
    QCoro::Task<GitRunResult> listing =
        runner_.tryRun(root, {QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                              QStringLiteral("--ignored"), QStringLiteral("--exclude-from=") + includeFile});
    const GitRunResult listed = co_await listing;
    if (!listed)
        co_return {};
    const QStringList candidates = gitNulList(listed.value());
    if (candidates.isEmpty())
        co_return {};
    // Only what git's own ignore rules also ignore: a tracked or ordinary file is never copied.
    GitRunOptions options;
    // Exit code 1 means that none of the candidates is ignored, which gives an empty list and not
    // a failure.
    options.allowedExitCodes = {0, 1};
    options.input = nulTerminated(candidates);
    QCoro::Task<GitRunResult> checking = runner_.tryRun(
        root, {QStringLiteral("check-ignore"), QStringLiteral("-z"), QStringLiteral("--stdin")}, options);
    const GitRunResult checked = co_await checking;
    if (!checked)
        co_return {};
    co_return gitNulList(checked.value());
}

}  // namespace pelto
