// GitClient: listing, switching, creating, renaming and deleting branches; tags; resets, reverts
// and cherry-picks. A name or revision the user gave goes after --end-of-options wherever the
// command takes it as a positional argument, so a name that begins with "-" is never read as an
// option; names of new branches are checked by git first.
#include "features/git/git_client.h"

#include <QRegularExpression>

#include "features/git/git_client_support.h"
#include "features/git/git_status_parser.h"

namespace pelto {

namespace {

// Reads the first capture group of the pattern as a count. No match gives 0, which fits git's
// short stat: it leaves out the insertions or deletions part when there are none, so a missing
// part means zero and not a failure.
qint64 firstNumber(const QString &pattern, const QString &text) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? parseGitCount(match.capturedView(1).toLatin1()).value_or(0) : 0;
}

}  // namespace

// Lists short names with the latest commit first. Only local branches are asked for unless the
// scope adds refs/remotes, and checkoutRemoteBranch relies on that default when it looks for an
// existing local branch.
QCoro::Task<QStringList> GitClient::branches(QString folder, GitBranchScope scope) const {
    QStringList arguments{QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                          QStringLiteral("--format=%(refname:short)"), QStringLiteral("refs/heads")};
    if (scope == GitBranchScope::localAndRemote)
        arguments.append(QStringLiteral("refs/remotes"));
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments);
    QStringList names = gitLines(co_await running);
    names.removeIf([](const QString &name) { return name.endsWith(QLatin1String("/HEAD")); });
    co_return names;
}

// Strips exactly two leading parts, so refs/remotes/origin/feature becomes origin/feature whatever
// other refs exist, while a short name may change to stay unambiguous.
QCoro::Task<QStringList> GitClient::remoteBranches(QString folder) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("for-each-ref"), QStringLiteral("--sort=-committerdate"),
                                  QStringLiteral("--format=%(refname:lstrip=2)"), QStringLiteral("refs/remotes")});
    QStringList names = gitLines(co_await running);
    // A ref such as refs/remotes/lonely becomes "lonely", which names no remote and can't be split
    // into remote and branch, so it goes. A name like origin/HEAD only points at the remote's
    // default branch.
    names.removeIf([](const QString &name) { return !name.contains(u'/') || name.endsWith(QLatin1String("/HEAD")); });
    co_return names;
}

// Two dots in the log range list the commits on the branch that HEAD lacks. Three dots in the diff
// compare the branch with the merge base, so work done on HEAD since the two parted isn't counted
// as a change of the branch.
QCoro::Task<GitMergePreview> GitClient::mergePreview(QString folder, QString branch) const {
    QCoro::Task<QByteArray> logTask =
        runner_.runBytes(folder, {QStringLiteral("log"), QStringLiteral("--no-merges"), QStringLiteral("--format=%s"),
                                  kEndOfOptions, QStringLiteral("HEAD..") + branch, QStringLiteral("--")});
    const QByteArray log = co_await logTask;
    QCoro::Task<QByteArray> statTask =
        runner_.runBytes(folder, {QStringLiteral("diff"), QStringLiteral("--shortstat"), kEndOfOptions,
                                  QStringLiteral("HEAD...") + branch, QStringLiteral("--")});
    const QString stat = QString::fromUtf8(co_await statTask);
    GitMergePreview preview;
    preview.commits = gitLines(log);
    // The optional "s" covers git's singular wording: "2 files changed, 3 insertions(+), 1
    // deletion(-)" gives 2, 3 and 1.
    preview.files = firstNumber(QStringLiteral("(\\d+) files? changed"), stat);
    preview.additions = firstNumber(QStringLiteral("(\\d+) insertions?\\(\\+\\)"), stat);
    preview.deletions = firstNumber(QStringLiteral("(\\d+) deletions?\\(-\\)"), stat);
    co_return preview;
}

// Reports only by throwing, so a caller has to await it before the command that uses the name. The
// name is the value of --branch here, and git itself turns down one that begins with "-".
QCoro::Task<void> GitClient::checkBranchName(QString folder, QString name) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("check-ref-format"), QStringLiteral("--branch"), name});
    const QString answer = gitLine(co_await running);
    // git expands "@{-1}" and the like to another branch's name; only the name itself will do.
    if (answer != name)
        throw GitError(u'\'' + name + QStringLiteral("' is not a valid branch name."));
}

QCoro::Task<void> GitClient::switchBranch(QString folder, QString branch, GitSwitch mode) const {
    QStringList arguments{QStringLiteral("switch")};
    // A new name is the value of -c, where --end-of-options can't stand in front of it, so the
    // name is checked first. An existing name needs no check: it is positional, and git fails if
    // there is no such branch.
    if (mode == GitSwitch::create) {
        QCoro::Task<void> checking = checkBranchName(folder, branch);
        co_await checking;
        arguments << QStringLiteral("-c") << branch;
    } else {
        arguments << kEndOfOptions << branch;
    }
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments);
    co_await running;
}

// Cuts at the first slash only, so origin/team/x gives the local name team/x. Without a slash the
// whole name is used.
QCoro::Task<void> GitClient::checkoutRemoteBranch(QString folder, QString remoteBranch) const {
    const qsizetype slash = remoteBranch.indexOf(u'/');
    const QString local = slash < 0 ? remoteBranch : remoteBranch.mid(slash + 1);
    QCoro::Task<QStringList> listing = branches(folder);
    const QStringList existing = co_await listing;
    // A local branch of that name is switched to as it stands. Its commits and its upstream stay
    // as they were, even if it doesn't track remoteBranch.
    if (existing.contains(local)) {
        QCoro::Task<void> switching = switchBranch(folder, local);
        co_await switching;
        co_return;
    }
    // --track makes remoteBranch the upstream of the branch created here.
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("switch"), QStringLiteral("--track"), QStringLiteral("--create"),
                                  local, kEndOfOptions, remoteBranch});
    co_await running;
}

// Creates the branch at the commit and switches to it in one step, so the work tree moves as well.
QCoro::Task<void> GitClient::createBranchAt(QString folder, QString branch, QString commit) const {
    QCoro::Task<void> checking = checkBranchName(folder, branch);
    co_await checking;
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("switch"), QStringLiteral("--create"), branch, kEndOfOptions, commit});
    co_await running;
}

// Leaves no branch checked out; commits made in this state belong to no branch until one is
// created for them.
QCoro::Task<void> GitClient::checkoutDetached(QString folder, QString commit) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("switch"), QStringLiteral("--detach"), kEndOfOptions, commit});
    co_await running;
}

// Only the new name is checked, since the old one must already exist. --move without force makes
// git refuse a new name that another branch has.
QCoro::Task<void> GitClient::renameBranch(QString folder, QString oldName, QString newName) const {
    QCoro::Task<void> checking = checkBranchName(folder, newName);
    co_await checking;
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("branch"), QStringLiteral("--move"), kEndOfOptions, oldName, newName});
    co_await running;
}

// The gentle flag lets git refuse a branch whose commits aren't merged; the forced one deletes it
// regardless. tryRun hands the failure back as a value, so its message can be looked at before
// anything is thrown.
QCoro::Task<void> GitClient::deleteBranch(QString folder, QString branch, GitForce force) const {
    const QString flag = force == GitForce::yes ? QStringLiteral("-D") : QStringLiteral("-d");
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, {QStringLiteral("branch"), flag, kEndOfOptions, branch});
    const GitRunResult result = co_await running;
    if (result)
        co_return;
    // The refusal is known only by git's English wording. Its own error type lets a caller tell it
    // from other failures and ask again with GitForce::yes.
    if (force == GitForce::no && result.error().message().contains(QLatin1String("not fully merged")))
        throw GitUnmergedBranchError(result.error().message());
    throw result.error();
}

// The message decides the kind of tag. Blank text, such as "  \n", gives a lightweight tag that
// points straight at the commit; "  Release notes\n" gives an annotated tag that says "Release
// notes". The text goes through standard input, so it can hold line breaks and begin with a dash.
QCoro::Task<void> GitClient::createTag(QString folder, QString name, QString commit, QString message) const {
    const QString trimmed = message.trimmed();
    GitRunOptions options;
    QStringList arguments{QStringLiteral("tag")};
    if (!trimmed.isEmpty()) {
        arguments << QStringLiteral("--annotate") << QStringLiteral("--file") << QStringLiteral("-");
        options.input = trimmed.toUtf8();
    }
    arguments << kEndOfOptions << name << commit;
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments, options);
    co_await running;
}

QCoro::Task<void> GitClient::deleteTag(QString folder, QString tag) const {
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("tag"), QStringLiteral("--delete"), kEndOfOptions, tag});
    co_await running;
}

QCoro::Task<void> GitClient::reset(QString folder, QString commit, GitResetMode mode) const {
    // Indexed by the value of GitResetMode, so this order must match the enum's. Soft moves only
    // the branch, mixed also resets the index, and hard overwrites tracked files too.
    static const QStringList modes{QStringLiteral("--soft"), QStringLiteral("--mixed"), QStringLiteral("--hard")};
    // `git reset` takes no --end-of-options; the closing "--" at least keeps the commit from being
    // read as a path.
    QCoro::Task<QByteArray> running =
        runner_.runBytes(folder, {QStringLiteral("reset"), modes[int(mode)], commit, QStringLiteral("--")});
    co_await running;
}

QCoro::Task<void> GitClient::revert(QString folder, GitCommit commit) const {
    QStringList arguments{QStringLiteral("revert"), QStringLiteral("--no-edit")};
    // git won't revert a merge without being told which parent counts as the main line; 1 is the
    // branch that was merged into. The choice rests on commit.parents, so the caller must have
    // filled it in.
    if (commit.parents.size() > 1)
        arguments << QStringLiteral("-m") << QStringLiteral("1");
    arguments << commit.hash;
    QCoro::Task<void> applying = applyCommit(folder, QStringLiteral("revert"), arguments);
    co_await applying;
}

QCoro::Task<void> GitClient::cherryPick(QString folder, GitCommit commit) const {
    QStringList arguments{QStringLiteral("cherry-pick")};
    // As in revert, a merge is taken as its change against the first parent.
    if (commit.parents.size() > 1)
        arguments << QStringLiteral("-m") << QStringLiteral("1");
    arguments << commit.hash;
    QCoro::Task<void> applying = applyCommit(folder, QStringLiteral("cherry-pick"), arguments);
    co_await applying;
}

// The subcommand must name the same operation as the arguments, because it picks which one is
// aborted.
QCoro::Task<void> GitClient::applyCommit(QString folder, QString subcommand, QStringList arguments) const {
    QCoro::Task<GitRunResult> running = runner_.tryRun(folder, arguments);
    const GitRunResult result = co_await running;
    if (result)
        co_return;
    // A conflicting revert or cherry-pick is undone, so it never leaves a stop behind.
    QCoro::Task<GitRunResult> aborting = runner_.tryRun(folder, {subcommand, QStringLiteral("--abort")});
    // The abort may fail as well, for instance when git refused before it started and there is
    // nothing to undo. The caller gets the first error, which tells why the commit didn't apply.
    const GitRunResult ignored = co_await aborting;
    (void)ignored;
    throw GitError(result.error().message());
}

// A checked-out branch is moved by a merge, so that the index and files follow. Any other is moved
// by a fetch from the repository itself: ref main and branch behind give "main:refs/heads/behind".
// With no leading "+" git refuses a move that isn't a fast-forward, and it also refuses to fetch
// into the checked-out branch, so checkout must be right.
QCoro::Task<void> GitClient::fastForwardBranch(QString folder, QString branch, QString ref,
                                               GitCheckout checkout) const {
    const QStringList arguments =
        checkout == GitCheckout::checkedOut
            ? QStringList{QStringLiteral("merge"), QStringLiteral("--ff-only"), kEndOfOptions, ref}
            : QStringList{QStringLiteral("fetch"), QStringLiteral("--quiet"), QStringLiteral("."),
                          ref + QStringLiteral(":refs/heads/") + branch};
    QCoro::Task<QByteArray> running = runner_.runBytes(folder, arguments);
    co_await running;
}

}  // namespace pelto
