// GitClient: the history view's commit lists and search, a commit's details and children, the refs
// sidebar, a file's blame and the commits of a branch since its base.
#include "features/git/git_client.h"

#include <QRegularExpression>
#include <algorithm>

#include "features/git/git_client_support.h"
#include "features/git/git_history_parsers.h"

namespace pelto {

namespace {

// Fields end with the byte 1f and records with 1e, so subjects and names may hold spaces, tabs or
// quotes. The order is hash, parents, author name, author email, author time, refs and subject.
// The first six match the format in commitDetails, so a change to them has to be made in both.
const QString kLogFormat = QStringLiteral("--format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%D%x1f%s%x1e");
// Full ref names keep a local branch called origin/x apart from the remote branch of that name.
const QString kDecorateFull = QStringLiteral("--decorate=full");

// Not --all, which would also bring in refs/stash and show stash commits in the history.
QStringList allRefs() { return {QStringLiteral("--branches"), QStringLiteral("--remotes"), QStringLiteral("--tags")}; }

}  // namespace

QCoro::Task<std::vector<GitCommit>> GitClient::log(QString folder, GitLogScope scope, qint64 maxCount,
                                                   std::optional<QString> path) const {
    QCoro::Task<bool> headTask = hasHead(folder);
    const bool head = co_await headTask;
    const bool all = scope == GitLogScope::allRefs;
    // Git fails when it is asked for a HEAD that has no commit. Without one, just the list of all
    // refs can go on, for example after a fetch into a new repository; a file's history needs
    // HEAD.
    if (!head && (!all || path))
        co_return std::vector<GitCommit>{};
    QStringList arguments{QStringLiteral("log"), QStringLiteral("--date-order"), kDecorateFull, kLogFormat,
                          QStringLiteral("--max-count=") + QString::number(maxCount)};
    if (path) {
        // A file's history starts at HEAD and follows it across renames, whichever refs are shown.
        arguments << QStringLiteral("--follow") << QStringLiteral("HEAD") << QStringLiteral("--") << *path;
    } else {
        if (all)
            arguments << allRefs();
        if (head)
            arguments << QStringLiteral("HEAD");
        // The closing -- tells git that everything before it is a revision, so a file with the
        // same name as a branch causes no ambiguity.
        arguments << QStringLiteral("--");
    }
    QCoro::Task<QString> running = runner_.run(folder, arguments, literalPaths());
    co_return parseGitLog(co_await running);
}

// Joins the run and the parsing in one task, so that settle can hold back the failure of either.
// The arguments are taken by value because searchLog passes temporary lists, which must live as
// long as the coroutine.
QCoro::Task<std::vector<GitCommit>> GitClient::searchPart(QString folder, QStringList arguments) const {
    QCoro::Task<QString> running = runner_.run(folder, arguments, literalPaths());
    co_return parseGitLog(co_await running);
}

// Searches messages, authors and, if the query looks like one, a commit hash in separate runs,
// then merges them. One log with both --grep and --author would list just the commits that match
// both.
QCoro::Task<std::vector<GitCommit>> GitClient::searchLog(QString folder, QString query, GitLogScope scope,
                                                         std::optional<QString> path) const {
    query = query.trimmed();
    if (query.isEmpty())
        co_return std::vector<GitCommit>{};
    QCoro::Task<bool> headTask = hasHead(folder);
    if (!co_await headTask)
        co_return std::vector<GitCommit>{};
    QStringList revisions;
    if (scope == GitLogScope::allRefs && !path)
        revisions << allRefs();
    revisions << QStringLiteral("HEAD") << QStringLiteral("--");
    if (path)
        revisions << *path;
    QStringList common{QStringLiteral("log"),
                       QStringLiteral("--date-order"),
                       kDecorateFull,
                       kLogFormat,
                       QStringLiteral("--max-count=") + QString::number(kSearchLogLimit),
                       QStringLiteral("--regexp-ignore-case"),
                       QStringLiteral("--fixed-strings")};
    if (path)
        common << QStringLiteral("--follow");

    auto messagesTask = settle(searchPart(folder, common + QStringList{QStringLiteral("--grep=") + query} + revisions));
    auto authorsTask =
        settle(searchPart(folder, common + QStringList{QStringLiteral("--author=") + query} + revisions));
    // Accepts 4 to 64 hex digits, from git's shortest abbreviation to a full SHA-256 hash.
    // Ordinary words such as "added" match as well, so this is merely a hint that a lookup is
    // worth trying.
    static const QRegularExpression hashLike(QStringLiteral("^[0-9a-fA-F]{4,64}$"));
    std::optional<QCoro::Task<Settled<std::vector<GitCommit>>>> hashTask;
    if (hashLike.match(query).hasMatch()) {
        hashTask.emplace(settle(searchPart(
            folder, {QStringLiteral("log"), kDecorateFull, kLogFormat, QStringLiteral("-n"), QStringLiteral("1"),
                     kEndOfOptions, query + QStringLiteral("^{commit}"), QStringLiteral("--")})));
    }
    const Settled<std::vector<GitCommit>> messages = co_await messagesTask;
    const Settled<std::vector<GitCommit>> authors = co_await authorsTask;
    std::vector<GitCommit> byHash;
    if (hashTask) {
        const Settled<std::vector<GitCommit>> found = co_await *hashTask;
        // A failed hash lookup is dropped without an error, since a hex-looking query often names
        // no commit.
        if (found.value)
            byHash = *found.value;
    }
    // Has to come before the merge, which dereferences both values. By now every started run has
    // been awaited, so an error leaves none behind.
    rethrowFirst({messages.error, authors.error});

    std::vector<GitCommit> commits;
    QSet<QString> seen;
    // A commit found by more than one search, say by its author and its message, is kept once.
    const std::vector<GitCommit> *const parts[] = {&byHash, &*messages.value, &*authors.value};
    for (const std::vector<GitCommit> *part : parts) {
        for (const GitCommit &commit : *part) {
            if (!seen.contains(commit.hash)) {
                seen.insert(commit.hash);
                commits.push_back(commit);
            }
        }
    }
    // Sorting comes before the cut, so the limit drops the oldest commits and not whichever part
    // was merged last. Commits with equal times keep their merge order.
    std::stable_sort(commits.begin(), commits.end(),
                     [](const GitCommit &a, const GitCommit &b) { return a.authorTime > b.authorTime; });
    if (commits.size() > size_t(kSearchLogLimit))
        commits.resize(size_t(kSearchLogLimit));
    co_return commits;
}

// Git can list descendants but not direct children, so the rest is filtered here. With A, then B,
// then C, asking for A lists B and C; C has B as its parent and is dropped. A merge stays if any
// of its parents is the commit.
QCoro::Task<std::vector<GitCommit>> GitClient::commitChildren(QString folder, QString hash) const {
    QCoro::Task<QString> running =
        runner_.run(folder, QStringList{QStringLiteral("log"), QStringLiteral("--date-order"), kDecorateFull,
                                        kLogFormat, QStringLiteral("--ancestry-path")} +
                                allRefs() + QStringList{QStringLiteral("HEAD"), u'^' + hash, QStringLiteral("--")});
    std::vector<GitCommit> commits = parseGitLog(co_await running);
    std::erase_if(commits, [&hash](const GitCommit &commit) { return !commit.parents.contains(hash); });
    co_return commits;
}

QCoro::Task<std::vector<GitCommit>> GitClient::commitSummaries(QString folder, QStringList hashes) const {
    // Without a revision git log would start at HEAD and answer with unrelated commits.
    if (hashes.isEmpty())
        co_return std::vector<GitCommit>{};
    // --no-walk=unsorted shows the named commits alone, without their ancestors and in the order
    // given.
    QCoro::Task<QString> running =
        runner_.run(folder, QStringList{QStringLiteral("log"), QStringLiteral("--no-walk=unsorted"), kDecorateFull,
                                        kLogFormat, kEndOfOptions} +
                                hashes + QStringList{QStringLiteral("--")});
    co_return parseGitLog(co_await running);
}

QCoro::Task<GitCommitDetails> GitClient::commitDetails(QString folder, QString hash) const {
    QCoro::Task<QString> showing =
        runner_.run(folder, {QStringLiteral("show"), QStringLiteral("--no-patch"), kDecorateFull,
                             QStringLiteral("--format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%D%x1f%cn%x1f%ct%x1f%B"),
                             kEndOfOptions, hash});
    const QStringList fields = (co_await showing).split(kGitUnitSeparator);
    // Nine is the count of fields in the format above: the six shared ones, the committer's name
    // and time, and the message.
    if (fields.size() < 9)
        throw GitError(QStringLiteral("Couldn't read commit ") + hash + u'.');
    GitCommitDetails details;
    // A message may hold the separator itself.
    details.message = fields.mid(8).join(kGitUnitSeparator).trimmed();
    details.commit = parseGitCommitFields(fields);
    GitCommit &commit = details.commit;
    // The seventh field is the committer's name here, not the subject as in kLogFormat, so the
    // subject is taken from the first line of the message.
    commit.subject = details.message.section(u'\n', 0, 0);
    details.committerName = fields[6];
    details.committedAt = gitTimeFromSeconds(fields[7]);

    // A merge is compared with its first parent. A first commit has none and is compared with the
    // base from diffBase instead, so that it too has something to be diffed against.
    QString parent = commit.parents.value(0);
    if (parent.isEmpty()) {
        QCoro::Task<QString> emptyTree = diffBase(folder, false);
        parent = co_await emptyTree;
    }
    const QStringList range{kEndOfOptions, parent, commit.hash, QStringLiteral("--")};
    // Both runs need the same range and -M, because their outputs are joined into one file list.
    // With rename detection in just one of them, a renamed file would be one entry there and two
    // in the other.
    auto namesTask =
        settle(runner_.runBytes(folder, QStringList{QStringLiteral("diff"), QStringLiteral("--name-status"),
                                                    QStringLiteral("-M"), QStringLiteral("-z")} +
                                            range));
    auto countsTask = settle(runner_.runBytes(folder, QStringList{QStringLiteral("diff"), QStringLiteral("--numstat"),
                                                                  QStringLiteral("-M"), QStringLiteral("-z")} +
                                                          range));
    const Settled<QByteArray> names = co_await namesTask;
    const Settled<QByteArray> counts = co_await countsTask;
    rethrowFirst({names.error, counts.error});
    details.files = parseGitNameStatus(*names.value, *counts.value);
    co_return details;
}

QCoro::Task<GitRefs> GitClient::refs(QString folder) const {
    // for-each-ref writes the separator byte as %1f, while stash list takes log formats and needs
    // %x1f. Both produce the same byte.
    auto refsTask = settle(runner_.run(
        folder,
        {QStringLiteral("for-each-ref"), QStringLiteral("--sort=refname"),
         QStringLiteral("--format=%(refname)%1f%(objectname)%1f%(upstream:short)%1f%(upstream:track)%1f%(HEAD)"),
         QStringLiteral("refs/heads"), QStringLiteral("refs/remotes"), QStringLiteral("refs/tags")}));
    auto stashTask = settle(runner_.run(
        folder, {QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%gd%x1f%H%x1f%gs")}));
    const Settled<QString> refsOutput = co_await refsTask;
    const Settled<QString> stashOutput = co_await stashTask;
    rethrowFirst({refsOutput.error, stashOutput.error});
    co_return parseGitRefs(*refsOutput.value, *stashOutput.value);
}

// Without a revision git blames the file as it is on disk, so lines not yet committed are
// included.
QCoro::Task<std::vector<GitBlameLine>> GitClient::blame(QString folder, QString path,
                                                        std::optional<QString> revision) const {
    QStringList arguments{QStringLiteral("blame"), QStringLiteral("--porcelain")};
    // git blame takes no --end-of-options; the revisions it is given are the history view's own.
    if (revision)
        arguments << *revision;
    arguments << QStringLiteral("--") << path;
    QCoro::Task<QString> running = runner_.run(folder, arguments, literalPaths());
    co_return parseGitBlame(co_await running);
}

// Returns the subjects of the commits HEAD has and the base lacks, newest first as git log prints
// them, with merges left out.
QCoro::Task<QStringList> GitClient::commitsSince(QString folder, QString base) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("log"), QStringLiteral("--no-merges"), QStringLiteral("--format=%s"),
                                  kEndOfOptions, base + QStringLiteral("..HEAD"), QStringLiteral("--")});
    co_return gitLines(co_await running);
}

}  // namespace pelto
