// GitClient: the status read and the state files of a merge or rebase in progress.
#include "features/git/git_client.h"

#include <algorithm>

#include "features/git/git_client_support.h"
#include "features/git/git_status_parser.h"
#include "features/git/untracked_lines.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// Counting untracked files may read up to 1 MiB of each; past this the rest stays uncounted.
constexpr std::chrono::milliseconds kCountingLimit{30000};

// The result is never empty: a missing file and one with nothing but comments both give "Merge".
// For example, "Merge branch 'x'", a blank line and "# Conflicts:" become "Merge branch 'x'".
QString mergeMessageFrom(const std::optional<QByteArray> &bytes) {
    if (!bytes)
        return QStringLiteral("Merge");
    QStringList kept;
    for (const QString &line : QString::fromUtf8(*bytes).split(u'\n')) {
        if (!line.startsWith(u'#'))
            kept.append(line);
    }
    const QString message = kept.join(u'\n').trimmed();
    return message.isEmpty() ? QStringLiteral("Merge") : message;
}

// Present exactly while a merge is in progress: the prepared message without its comment lines.
std::optional<QString> readMergeMessage(const QString &mergeHead, const QString &mergeMessageFile) {
    // MERGE_HEAD decides, not the message file, because git also leaves a MERGE_MSG behind in
    // other cases, such as a cherry-pick with conflicts.
    if (!pathExists(mergeHead))
        return std::nullopt;
    return mergeMessageFrom(readSmallFile(mergeMessageFile));
}

// Lets one background job bring back both answers that `status` needs from the state files.
struct GitStateFiles {
    std::optional<QString> mergeMessage;
    std::optional<GitRebaseProgress> rebase;
};

// Nothing means that the file couldn't be read, which lets callers fall back to another file. An
// empty file gives an empty text instead.
std::optional<QString> readTrimmed(const QString &file) {
    const std::optional<QByteArray> bytes = readSmallFile(file, 4096);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes).trimmed();
}

// Turns a missing, malformed or negative number into 0, so damaged state files don't stop the
// status read: "3" gives 3, "x" and "-1" give 0.
qint64 countIn(const std::optional<QString> &text) {
    bool ok = false;
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok && value >= 0 ? value : 0;
}

// Answers for the first folder that exists, so the order of the list matters. The folder alone
// means a rebase is in progress; missing files inside it just leave the branch unset or the counts
// at 0. `rebaseStep` and `interactiveRebase` rely on this to tell a pause from a failure.
std::optional<GitRebaseProgress> readRebaseProgress(const QStringList &folders) {
    for (const QString &folder : folders) {
        if (!folderExists(folder))
            continue;
        GitRebaseProgress progress;
        const std::optional<QString> headName = readTrimmed(folder + QStringLiteral("/head-name"));
        // On a detached HEAD git writes these words in place of a ref, and the branch stays unset.
        if (headName && *headName != QLatin1String("detached HEAD")) {
            QString branch = *headName;
            // The prefix "refs/heads/" is 11 characters long, so "refs/heads/topic" becomes
            // "topic".
            if (branch.startsWith(QLatin1String("refs/heads/")))
                branch = branch.mid(11);
            progress.branch = branch;
        }
        // The two kinds of state folder name their counters differently: "msgnum" and "end" in
        // rebase-merge, "next" and "last" in rebase-apply.
        const std::optional<QString> msgnum = readTrimmed(folder + QStringLiteral("/msgnum"));
        progress.step = countIn(msgnum ? msgnum : readTrimmed(folder + QStringLiteral("/next")));
        const std::optional<QString> end = readTrimmed(folder + QStringLiteral("/end"));
        progress.total = countIn(end ? end : readTrimmed(folder + QStringLiteral("/last")));
        return progress;
    }
    return std::nullopt;
}

}  // namespace

// Answers nothing when the folder doesn't exist or git finds no working tree there; once that is
// settled, failures are thrown. The reads run in two rounds, because the second needs the
// listing's untracked files and whether HEAD has a commit.
QCoro::Task<std::optional<GitStatus>> GitClient::status(QString folder) const {
    if (!folderExists(folder))
        co_return std::nullopt;
    // One command finds the top folder and the state files of a merge or rebase in progress.
    QCoro::Task<GitRunResult> topTask = runner_.tryRun(
        folder, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel"), QStringLiteral("--git-path"),
                 QStringLiteral("MERGE_HEAD"), QStringLiteral("--git-path"), QStringLiteral("MERGE_MSG"),
                 QStringLiteral("--git-path"), QStringLiteral("rebase-merge"), QStringLiteral("--git-path"),
                 QStringLiteral("rebase-apply")});
    const GitRunResult top = co_await topTask;
    if (!top)
        co_return std::nullopt;
    // One line per question, in the order asked: the top folder, then MERGE_HEAD, MERGE_MSG,
    // rebase-merge and rebase-apply. The code below relies on these positions.
    QStringList paths = gitLines(top.value());
    if (paths.size() < 5)
        co_return std::nullopt;
    const QString root = paths.takeFirst();
    // Git may give these paths relative to the folder the command ran in, so they are resolved
    // against `folder` and not against `root`.
    for (QString &path : paths)
        path = absoluteGitPath(folder, path);
    std::function<GitStateFiles(const StopToken &)> readState = [paths](const StopToken &) {
        return GitStateFiles{readMergeMessage(paths[0], paths[1]), readRebaseProgress({paths[2], paths[3]})};
    };
    // `settle` keeps an error as a value, so a failure here waits until the two git commands have
    // been awaited as well.
    auto stateTask = settle(runStoppable(std::move(readState)));

    QCoro::Task<GitRunResult> listingTask =
        runner_.tryRun(root, {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--branch"),
                              QStringLiteral("-z"), QStringLiteral("--untracked-files=all")});
    QCoro::Task<GitRunResult> remotesTask = runner_.tryRun(root, {QStringLiteral("remote")});
    // All three results are collected before any is checked, so an early failure doesn't leave
    // another task running behind it.
    GitRunResult listingOutput = co_await listingTask;
    GitRunResult remotesOutput = co_await remotesTask;
    Settled<GitStateFiles> state = co_await stateTask;
    if (!listingOutput)
        throw listingOutput.error();
    if (!remotesOutput)
        throw remotesOutput.error();
    rethrowFirst({state.error});

    // The output is moved into the job instead of copied, as a listing with many untracked files
    // can be large. `listingOutput` must not be read after this.
    std::function<GitStatusListing(const StopToken &)> parse =
        [bytes = std::move(listingOutput).value()](const StopToken &) { return parseGitStatusListing(bytes); };
    QCoro::Task<GitStatusListing> parsing = runStoppable(std::move(parse));
    GitStatusListing listing = co_await parsing;

    GitStatus status;
    status.root = root;
    status.branch = listing.branch;
    status.upstream = listing.upstream;
    status.ahead = listing.ahead;
    status.behind = listing.behind;
    status.hasHead = listing.hasHead;
    status.remotes = gitLines(remotesOutput.value());

    // Side by side; the first failure in this order wins.
    auto lineCountsTask = settle(lineCounts(root, listing.hasHead));
    auto stashTask = runner_.tryRun(root, {QStringLiteral("stash"), QStringLiteral("list")});
    auto untrackedTask = untrackedLines(root, listing.untracked);
    Settled<GitLineCounts> counts = co_await lineCountsTask;
    GitRunResult stashes = co_await stashTask;
    const QHash<QString, std::optional<qint64>> untracked = co_await untrackedTask;
    rethrowFirst({counts.error});
    if (!stashes)
        throw stashes.error();

    // Both values can be dereferenced now, because `rethrowFirst` has already thrown if either
    // read failed.
    status.mergeMessage = state.value->mergeMessage;
    status.rebase = state.value->rebase;
    status.stashCount = gitLines(stashes.value()).size();
    status.files = std::move(listing.files);
    for (GitFileChange &file : status.files) {
        if (file.status == GitFileStatus::untracked) {
            // A file that wasn't counted gets no number here, which is different from 0 lines.
            file.additions = untracked.value(file.path);
            file.deletions = 0;
            continue;
        }
        // A tracked file that the diff doesn't mention has no changed lines, so it gets zeros and
        // not an unknown count.
        const auto count = counts.value->constFind(file.path);
        if (count == counts.value->cend()) {
            file.additions = 0;
            file.deletions = 0;
        } else {
            file.additions = count->additions;
            file.deletions = count->deletions;
        }
    }
    // Compares character codes, so upper case sorts before lower case: "B.txt" comes before
    // "a.txt".
    std::sort(status.files.begin(), status.files.end(),
              [](const GitFileChange &a, const GitFileChange &b) { return a.path < b.path; });
    co_return status;
}

// Gives the revision to compare the working tree with. Before the first commit HEAD names nothing,
// so the empty tree takes its place and all tracked content counts as added.
QCoro::Task<QString> GitClient::diffBase(QString folder, bool hasHead) const {
    if (hasHead)
        co_return QStringLiteral("HEAD");
    GitRunOptions options;
    // A tree object with no content is the empty tree. Letting git hash it gives the right name
    // whichever hash algorithm the repository uses.
    options.input = QByteArray();
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder,
        {QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("tree"), QStringLiteral("--stdin")},
        options);
    const QByteArray output = co_await running;
    co_return gitLine(output).trimmed();
}

QCoro::Task<GitLineCounts> GitClient::lineCounts(QString root, bool hasHead) const {
    QCoro::Task<QString> baseTask = diffBase(root, hasHead);
    const QString base = co_await baseTask;
    // Comparing with a commit or tree, and not with the index, counts staged and unstaged changes
    // together. `-z` keeps unusual file names unquoted.
    QCoro::Task<QByteArray> diffTask =
        runner_.runBytes(root, {QStringLiteral("diff"), base, QStringLiteral("--numstat"), QStringLiteral("-z")});
    QByteArray output = co_await diffTask;
    std::function<GitLineCounts(const StopToken &)> parse = [bytes = std::move(output)](const StopToken &) {
        return parseGitNumstat(bytes);
    };
    QCoro::Task<GitLineCounts> parsing = runStoppable(std::move(parse));
    co_return co_await parsing;
}

// A cheaper question than a full `status`, for the rebase commands that just need to know whether
// git is still in the middle of one. The folders are asked for in the order `readRebaseProgress`
// should try them.
QCoro::Task<std::optional<GitRebaseProgress>> GitClient::rebaseProgress(QString root) const {
    QCoro::Task<QByteArray> pathsTask = runner_.runBytes(
        root, {QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("rebase-merge"),
               QStringLiteral("--git-path"), QStringLiteral("rebase-apply")});
    QStringList folders = gitLines(co_await pathsTask);
    for (QString &folder : folders)
        folder = absoluteGitPath(root, folder);
    std::function<std::optional<GitRebaseProgress>(const StopToken &)> read = [folders](const StopToken &) {
        return readRebaseProgress(folders);
    };
    QCoro::Task<std::optional<GitRebaseProgress>> reading = runStoppable(std::move(read));
    co_return co_await reading;
}

// Counts the lines of untracked files, which `git diff` leaves out, and hands over the previous
// counts of the same root as a starting point.
QCoro::Task<QHash<QString, std::optional<qint64>>> GitClient::untrackedLines(QString root, QStringList paths) const {
    UntrackedLineCache &cache = untrackedLineCache();
    if (paths.isEmpty()) {
        // With no untracked files left, the remembered counts for this root have no further use.
        cache.remove(root);
        co_return {};
    }
    // The earlier counts are taken from the cache as the job is built, before it runs.
    std::function<UntrackedLineMap(const StopToken &)> count = [root, paths,
                                                                previous = cache.take(root)](const StopToken &stop) {
        return countUntrackedLines(root, paths, previous, stop);
    };
    QCoro::Task<UntrackedLineMap> counting = runStoppable(std::move(count), std::nullopt, kCountingLimit);
    UntrackedLineMap counts;
    // Only a stop is absorbed; other errors reach the caller. After a stop `counts` is still
    // empty, so `status` finds no entry for these files and shows them without a number.
    try {
        counts = co_await counting;
    } catch (const IsolateStoppedError &) {
        // Too slow: the files stay uncounted this time, and nothing stale is remembered.
    }
    QHash<QString, std::optional<qint64>> lines;
    lines.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        lines.insert(it.key(), it->lines);
    // Has to come after the loop, because it moves `counts` away.
    cache.put(root, std::move(counts));
    co_return lines;
}

}  // namespace pelto
