#pragma once
// Every repository operation of the app, over the real `git` program: status, staging and
// commits, branches, remotes, merges and rebases, and the short questions other features ask
// about a repository. The client keeps no state between calls (only the untracked line counts are
// remembered, see untracked_lines.h): each operation takes the folder to work in first. All
// commands go through one GitRunner; failures are GitError with one sentence for the user.
//
// Queries that ask what is there answer none or an empty value when git fails; operations that
// change something let the GitError reach the caller. The client must outlive the operations it
// has started. The operations are implemented by concern in git_client_*.cpp.

#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/git/git_history.h"
#include "features/git/git_patch.h"
#include "features/git/git_rebase_plan.h"
#include "features/git/git_runner.h"
#include "features/git/git_snapshot.h"
#include "features/git/git_status.h"
#include "features/git/git_status_parser.h"

namespace pelto {

enum class GitResetMode { soft, mixed, hard };
enum class GitStaging { stage, unstage };
enum class GitBranchScope { local, localAndRemote };
enum class GitSwitch { existing, create };
enum class GitForce { no, yes };
enum class GitCheckout { checkedOut, elsewhere };
enum class GitStashKeep { keep, drop };
enum class GitApplyTarget { workTree, index };
enum class GitApplyDirection { forward, reverse };
enum class GitDiffPart { staged, unstaged };
enum class GitLogScope { head, allRefs };

// Sizes of the diff texts handed to a model, in UTF-16 units.
inline constexpr qsizetype kReviewDiffLimit = 80000;
inline constexpr qsizetype kMergeRequestChangesLimit = 40000;
inline constexpr qsizetype kCommitSummaryLimit = 24000;
inline constexpr qsizetype kSearchLogLimit = 500;

struct GitMergePreview {
    QStringList commits;  // subjects of the commits the merge brings, newest first
    qint64 files = 0;
    qint64 additions = 0;
    qint64 deletions = 0;
    bool operator==(const GitMergePreview &) const = default;
};

class GitClient {
public:
    explicit GitClient(QString program = QStringLiteral("git"), GitEnvironmentSource extraEnvironment = {});

    const GitRunner &runner() const { return runner_; }

    // Status. None when the folder does not exist or is not in a repository.
    QCoro::Task<std::optional<GitStatus>> status(QString folder) const;
    // The rebase in progress, read from git's rebase folder; none when there is none.
    QCoro::Task<std::optional<GitRebaseProgress>> rebaseProgress(QString root) const;
    // The revision a diff of the work tree compares with: HEAD, or the empty tree without one.
    QCoro::Task<QString> diffBase(QString folder, bool hasHead) const;

    // Working tree and commits.
    QCoro::Task<void> stageFile(QString folder, GitFileChange file) const;
    QCoro::Task<void> unstageFile(QString folder, GitFileChange file, bool hasHead) const;
    QCoro::Task<void> stageAll(QString folder, bool hasHead, GitStaging staging) const;
    QCoro::Task<void> discard(QString folder, GitFileChange file) const;
    QCoro::Task<void> discardAll(QString folder) const;
    QCoro::Task<void> applyLines(QString folder, QString diff, QSet<int> picked, GitLineAction action) const;
    QCoro::Task<void> applyPatch(QString folder, QString patch, GitApplyTarget target,
                                 GitApplyDirection direction) const;
    QCoro::Task<void> commitAll(QString folder, QString message) const;
    QCoro::Task<void> commitStaged(QString folder, QString message) const;
    QCoro::Task<void> undoLastCommit(QString folder) const;
    QCoro::Task<void> stash(QString folder) const;
    QCoro::Task<void> popStash(QString folder) const;
    QCoro::Task<void> applyStash(QString folder, QString ref, GitStashKeep keep) const;
    QCoro::Task<void> dropStash(QString folder, QString ref) const;
    QCoro::Task<void> setIdentity(QString folder, QString name, QString email) const;
    QCoro::Task<QStringList> recentCommitMessages(QString folder) const;
    QCoro::Task<bool> hasHead(QString folder) const;

    // Branches, tags and commits.
    QCoro::Task<QStringList> branches(QString folder, GitBranchScope scope = GitBranchScope::local) const;
    QCoro::Task<QStringList> remoteBranches(QString folder) const;
    QCoro::Task<GitMergePreview> mergePreview(QString folder, QString branch) const;
    QCoro::Task<void> switchBranch(QString folder, QString branch, GitSwitch mode = GitSwitch::existing) const;
    QCoro::Task<void> checkoutRemoteBranch(QString folder, QString remoteBranch) const;
    QCoro::Task<void> createBranchAt(QString folder, QString branch, QString commit) const;
    QCoro::Task<void> checkoutDetached(QString folder, QString commit) const;
    QCoro::Task<void> renameBranch(QString folder, QString oldName, QString newName) const;
    QCoro::Task<void> deleteBranch(QString folder, QString branch, GitForce force = GitForce::no) const;
    QCoro::Task<void> createTag(QString folder, QString name, QString commit, QString message) const;
    QCoro::Task<void> deleteTag(QString folder, QString tag) const;
    QCoro::Task<void> reset(QString folder, QString commit, GitResetMode mode) const;
    QCoro::Task<void> revert(QString folder, GitCommit commit) const;
    QCoro::Task<void> cherryPick(QString folder, GitCommit commit) const;
    QCoro::Task<void> fastForwardBranch(QString folder, QString branch, QString ref, GitCheckout checkout) const;
    // Fails with git's own sentence unless `name` is a valid new branch name.
    QCoro::Task<void> checkBranchName(QString folder, QString name) const;

    // Remotes, each command allowed kGitRemoteTimeout.
    QCoro::Task<void> fetch(QString folder) const;
    QCoro::Task<void> pull(QString folder) const;
    QCoro::Task<void> push(GitStatus status) const;
    QCoro::Task<void> pushBranch(QString folder, QString remote, QString branch) const;
    QCoro::Task<void> pullBranch(QString folder, QString branch, GitCheckout checkout) const;
    QCoro::Task<void> deleteRemoteBranch(QString folder, QString remoteBranch) const;
    QCoro::Task<void> pushTag(QString folder, QString remote, QString tag) const;
    QCoro::Task<void> deleteRemoteTag(QString folder, QString remote, QString tag) const;

    // Merges and rebases. True when the operation stopped at conflicts.
    QCoro::Task<bool> merge(QString folder, QString branch) const;
    QCoro::Task<void> abortMerge(QString folder) const;
    QCoro::Task<bool> continueRebase(QString folder) const;
    QCoro::Task<bool> skipRebase(QString folder) const;
    QCoro::Task<void> abortRebase(QString folder) const;
    QCoro::Task<bool> interactiveRebase(QString folder, std::vector<GitRebaseStep> plan) const;
    // The commits an interactive rebase from `commit` rewrites, oldest first.
    QCoro::Task<std::vector<GitCommit>> rebaseCommits(QString folder, QString commit) const;

    // Repository facts; none (or empty) when git fails.
    QCoro::Task<std::optional<QString>> topLevel(QString folder) const;
    QCoro::Task<std::optional<QString>> mainWorktree(QString folder) const;
    QCoro::Task<std::optional<QString>> head(QString folder) const;
    QCoro::Task<std::optional<QString>> currentBranch(QString folder) const;
    QCoro::Task<std::optional<QString>> defaultBranch(QString folder) const;
    QCoro::Task<std::optional<qint64>> commitsAhead(QString folder, QString branch) const;
    QCoro::Task<QString> remoteUrl(QString folder, QString remote) const;  // fails with git's sentence
    QCoro::Task<std::optional<QStringList>> listFiles(QString folder) const;
    // The same list handed over as git prints it, so a search can start on the first files while
    // git still lists: NUL-terminated paths relative to the folder, in pieces (a path may be split
    // between two), from two runs side by side, one for the tracked files (in git's order, a path
    // repeated for each stage of an unmerged file) and one for the untracked files git does not
    // ignore, which git only prints once it has walked the whole folder. False when either run
    // fails (no repository, no git); a late failure may follow pieces already handed over.
    QCoro::Task<bool> streamFiles(QString folder, std::function<void(QByteArrayView piece, bool tracked)> sink) const;
    QCoro::Task<QSet<QString>> ignored(QString folder, QStringList paths) const;
    QCoro::Task<std::optional<GitSnapshot>> snapshot(QString folder) const;
    QCoro::Task<QSet<QString>> filesFromHistory(QString folder, QString commit, QStringList paths) const;

    // Diff texts. Those handed to a model are cut (see cutForModel) at the sizes below.
    QCoro::Task<QString> diff(QString root, GitFileChange file, bool hasHead) const;
    QCoro::Task<QString> stageDiff(QString root, GitFileChange file, bool hasHead, GitDiffPart part) const;
    QCoro::Task<QString> commitFileDiff(QString root, GitCommit commit, GitFileChange file) const;
    // None when the revision names no commit.
    QCoro::Task<std::optional<QString>> commitDiff(QString folder, QString revision) const;
    // The uncommitted work, or with a base branch all work since the branch split from it.
    QCoro::Task<QString> reviewDiff(QString folder, std::optional<QString> base = std::nullopt) const;
    QCoro::Task<QString> mergeDiff(QString folder, QString branch) const;
    QCoro::Task<QString> mergeRequestChanges(QString folder, QString base) const;
    // The uncommitted changes and the names of new files, for writing a commit message.
    QCoro::Task<QString> summary(QString folder) const;
    // The file as last committed, else as staged; none when git knows neither.
    QCoro::Task<std::optional<QString>> committedText(QString file) const;

    // History.
    QCoro::Task<std::vector<GitCommit>> log(QString folder, GitLogScope scope, qint64 maxCount,
                                            std::optional<QString> path = std::nullopt) const;
    QCoro::Task<std::vector<GitCommit>> searchLog(QString folder, QString query, GitLogScope scope,
                                                  std::optional<QString> path = std::nullopt) const;
    QCoro::Task<std::vector<GitCommit>> commitChildren(QString folder, QString hash) const;
    QCoro::Task<std::vector<GitCommit>> commitSummaries(QString folder, QStringList hashes) const;
    QCoro::Task<GitCommitDetails> commitDetails(QString folder, QString hash) const;
    QCoro::Task<GitRefs> refs(QString folder) const;
    QCoro::Task<std::vector<GitBlameLine>> blame(QString folder, QString path,
                                                 std::optional<QString> revision = std::nullopt) const;
    // Subjects of the commits on HEAD since `base`, newest first.
    QCoro::Task<QStringList> commitsSince(QString folder, QString base) const;

    // Worktrees.
    QCoro::Task<void> addWorktree(QString folder, QString path, QString branch, std::optional<QString> base) const;
    // Throws GitDirtyWorktreeError when git refuses a worktree with changes without `force`.
    QCoro::Task<void> removeWorktree(QString folder, QString path, GitForce force = GitForce::no) const;
    QCoro::Task<QStringList> worktreeIncludes(QString root) const;

private:
    QCoro::Task<bool> rebaseStep(QString folder, QStringList arguments) const;
    QCoro::Task<void> applyCommit(QString folder, QString subcommand, QStringList arguments) const;
    QCoro::Task<void> removeNewFile(QString folder, QString path) const;
    QCoro::Task<void> refuseConflictMarkers(QString folder) const;
    QCoro::Task<QString> rebaseFolder(QString folder) const;
    QCoro::Task<GitLineCounts> lineCounts(QString root, bool hasHead) const;
    QCoro::Task<QHash<QString, std::optional<qint64>>> untrackedLines(QString root, QStringList paths) const;
    QCoro::Task<QString> untrackedDiff(QString root, QString path) const;
    QCoro::Task<QString> parentOf(QString folder, QString hash) const;
    QCoro::Task<std::vector<GitCommit>> searchPart(QString folder, QStringList arguments) const;

    GitRunner runner_;
};

}  // namespace pelto
