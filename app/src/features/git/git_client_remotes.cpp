// GitClient: fetching, pulling and pushing branches and tags.
#include "features/git/git_client.h"

#include "features/git/git_client_support.h"

namespace pelto {

namespace {

// Replaces the default time limit with the one for commands that wait on a network.
GitRunOptions remote() {
    GitRunOptions options;
    options.timeout = kGitRemoteTimeout;
    return options;
}

// The user's own push: the repository's pre-push hook belongs to it (large-file storage uploads
// its files there).
GitRunOptions userPush() {
    // Used by the three methods that send branches or tags. The two that delete on the remote use
    // plain `remote()` and leave the hook setting at its default.
    GitRunOptions options = remote();
    options.hooks = GitHooks::run;
    return options;
}

// "origin/feature" as the remote and the branch on it.
std::pair<QString, QString> splitRemoteBranch(const QString &remoteBranch) {
    // Splits at the first slash, because the branch may contain more of them:
    // "origin/feature/login" gives "origin" and "feature/login". Without a slash the whole text is
    // the remote and the branch is empty.
    const qsizetype slash = remoteBranch.indexOf(u'/');
    if (slash < 0)
        return {remoteBranch, QString()};
    return {remoteBranch.left(slash), remoteBranch.mid(slash + 1)};
}

}  // namespace

// `--prune` also drops remote-tracking branches whose branch is gone from the remote, so deleted
// ones don't linger in the lists.
QCoro::Task<void> GitClient::fetch(QString folder) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder, {QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")}, remote());
    co_await running;
}

// `--ff-only` makes git fail when the two sides have diverged, instead of starting a merge the
// user didn't ask for.
QCoro::Task<void> GitClient::pull(QString folder) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("pull"), QStringLiteral("--ff-only")}, remote());
    co_await running;
}

// Pushes the checked-out branch described by a status read earlier. The status is taken by value,
// so the coroutine keeps its own copy while it is suspended.
QCoro::Task<void> GitClient::push(GitStatus status) const {
    // Guards the uses below: taking the first remote needs a list that isn't empty, and the branch
    // is dereferenced when there is no upstream.
    if (!status.branch || status.remotes.isEmpty())
        throw GitError(QStringLiteral("There is no branch or remote to push."));
    // "origin" wins wherever it stands in the list. With "backup" and "fork" alone, the first,
    // "backup", is taken.
    const QString target =
        status.remotes.contains(QStringLiteral("origin")) ? QStringLiteral("origin") : status.remotes.first();
    // With an upstream, git's own configuration decides where the push goes and `target` isn't
    // used. The first push of a branch records its upstream, so a status read after it leads to
    // the plain form.
    const QStringList arguments = status.upstream
                                      ? QStringList{QStringLiteral("push")}
                                      : QStringList{QStringLiteral("push"), QStringLiteral("--set-upstream"),
                                                    QStringLiteral("--end-of-options"), target, *status.branch};
    QCoro::Task<QByteArray> running = runner_.runBytes(status.root, arguments, userPush());
    co_await running;
}

// Unlike `push`, this takes a branch that needn't be checked out and a remote chosen by the
// caller, and it sets the upstream even if the branch already had another.
QCoro::Task<void> GitClient::pushBranch(QString folder, QString remoteName, QString branch) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(folder,
                                                       {QStringLiteral("push"), QStringLiteral("--set-upstream"),
                                                        QStringLiteral("--end-of-options"), remoteName, branch},
                                                       userPush());
    co_await running;
}

// Brings a branch up to date with the one it tracks, whether or not it is checked out. Both parts
// of the tracking setup are read from the configuration first, since the command needs them by
// name.
QCoro::Task<void> GitClient::pullBranch(QString folder, QString branch, GitCheckout checkout) const {
    // `git config --get` exits with 1 when a key isn't set. Allowing that code turns a missing key
    // into empty output, which leads to the clearer error below.
    GitRunOptions optional;
    optional.allowedExitCodes = {0, 1};
    QCoro::Task<QByteArray> remoteTask =
        runner_.runBytes(folder,
                         {QStringLiteral("config"), QStringLiteral("--get"),
                          QStringLiteral("branch.") + branch + QStringLiteral(".remote")},
                         optional);
    const QString remoteName = gitLine(co_await remoteTask).trimmed();
    // This value is a full ref on the remote, such as "refs/heads/main", and its name may differ
    // from the local branch's.
    QCoro::Task<QByteArray> mergeTask =
        runner_.runBytes(folder,
                         {QStringLiteral("config"), QStringLiteral("--get"),
                          QStringLiteral("branch.") + branch + QStringLiteral(".merge")},
                         optional);
    const QString mergeRef = gitLine(co_await mergeTask).trimmed();
    if (remoteName.isEmpty() || mergeRef.isEmpty())
        throw GitError(branch + QStringLiteral(" doesn't track a remote branch."));
    // A checked-out branch needs `pull`, which also updates the files; git refuses to fetch into
    // it. Any other branch is moved by a fetch alone: for a local "topic" tracking main the
    // refspec is "refs/heads/main:refs/heads/topic". It has no leading "+", so git refuses the
    // update unless it is a fast-forward, just as `--ff-only` does.
    const QStringList arguments = checkout == GitCheckout::checkedOut
                                      ? QStringList{QStringLiteral("pull"), QStringLiteral("--ff-only"),
                                                    QStringLiteral("--end-of-options"), remoteName, mergeRef}
                                      : QStringList{QStringLiteral("fetch"), QStringLiteral("--end-of-options"),
                                                    remoteName, mergeRef + QStringLiteral(":refs/heads/") + branch};
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments, remote());
    co_await running;
}

// Takes the name as it is shown in lists, such as "origin/feature". The full "refs/heads/" form
// keeps git from confusing the branch with a tag of the same name.
QCoro::Task<void> GitClient::deleteRemoteBranch(QString folder, QString remoteBranch) const {
    const auto [remoteName, branch] = splitRemoteBranch(remoteBranch);
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder,
                         {QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--end-of-options"),
                          remoteName, QStringLiteral("refs/heads/") + branch},
                         remote());
    co_await running;
}

// Sends this one tag. The full ref makes it clear that a tag is meant, even if a branch shares its
// name.
QCoro::Task<void> GitClient::pushTag(QString folder, QString remoteName, QString tag) const {
    QCoro::Task<QByteArray> running = runner_.runBytes(
        folder,
        {QStringLiteral("push"), QStringLiteral("--end-of-options"), remoteName, QStringLiteral("refs/tags/") + tag},
        userPush());
    co_await running;
}

// Removes the tag from the remote; the local tag stays. As with branches, the full ref rules out a
// branch of the same name.
QCoro::Task<void> GitClient::deleteRemoteTag(QString folder, QString remoteName, QString tag) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder,
                         {QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--end-of-options"),
                          remoteName, QStringLiteral("refs/tags/") + tag},
                         remote());
    co_await running;
}

}  // namespace pelto
