/*
 * Runs GitClient's tasks on repositories under a test environment's root and checks the outcome by
 * asking git directly. Each test builds its own BranchFixture, lays down a small history through
 * repo, then drives the client with runTask, which lets a task's exception reach the test. Steps
 * within a test build on one another: the branch, index and files left by one are the starting
 * point of the next.
 */
#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runGit;
using testing_support::runTask;

namespace {

// Awaits a task for its failure only.
template <typename T>
QCoro::Task<void> ignoringValue(QCoro::Task<T> task) {
    // A failure is thrown again here, so the wrapping task fails with the same exception and can
    // be handed to BranchFixture::error, which takes only tasks without a value.
    T value = co_await task;
    (void)value;
}

// Members are initialised in the order they are declared, so env has to come before repo, whose
// path is built from env.root().
struct BranchFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};

    // Empty when HEAD is detached, since git prints no name then.
    QString branch() const { return QString::fromUtf8(repo.git({"branch", "--show-current"})).trimmed(); }
    // For tasks that must fail: returns the message to compare. A task that succeeds marks the
    // test as failed but lets it go on with an empty text; an exception other than GitError passes
    // through.
    QString error(QCoro::Task<void> task) const {
        try {
            runTask(std::move(task));
        } catch (const GitError &failure) {
            return failure.message();
        }
        ADD_FAILURE() << "no failure";
        return {};
    }
};

// Names a user may type that must never reach git as options or as another branch's name.
TEST(GitClientBranches, NamesThatAreNotBranchNamesAreRefusedBeforeAnythingChanges) {
    BranchFixture f;
    const QString base = f.repo.commitAll("base");
    // The branch "other" stays at base while main moves on. With two different tips, a branch that
    // was moved, overwritten or added by mistake shows up in the listing below.
    f.repo.git({"branch", "other"});
    f.repo.write("main.txt", "only on main\n");
    const QString mainTip = f.repo.commitAll("main work");
    // Mixes names that look like options, names git reads as something else ("@{-1}" is the branch
    // checked out before, "-" its short form for switching), and names that break git's rules.
    for (const char *name : {"-x", "--force", "-D", "@{-1}", "a b", "HEAD", "a..b", "-"}) {
        SCOPED_TRACE(name);
        const QString typed = QString::fromUtf8(name);
        EXPECT_THROW(runTask(f.git.switchBranch(f.repo.path(), typed, GitSwitch::create)), GitError);
        EXPECT_THROW(runTask(f.git.createBranchAt(f.repo.path(), typed, base)), GitError);
        // Read as options, "--force" would rename the checked-out branch over "other".
        EXPECT_THROW(runTask(f.git.renameBranch(f.repo.path(), QStringLiteral("other"), typed)), GitError);
    }
    // Compares the full list with tips, so it proves both that nothing was added and that neither
    // branch moved.
    EXPECT_EQ(f.repo.git({"branch", "--format=%(refname:short) %(objectname)"}),
              ("main " + mainTip + "\nother " + base + "\n").toUtf8());
    EXPECT_EQ(f.branch(), "main");
    // An existing-branch switch takes the name after --end-of-options: never an option.
    EXPECT_THROW(runTask(f.git.switchBranch(f.repo.path(), QStringLiteral("--detach"))), GitError);
    // Had "--detach" been taken as an option, the switch would have worked and left no current
    // branch.
    EXPECT_EQ(f.branch(), "main");
    EXPECT_THROW(runTask(f.git.deleteBranch(f.repo.path(), QStringLiteral("--all"))), GitError);
}

TEST(GitClientBranches, CreateSwitchRenameAndDelete) {
    BranchFixture f;
    const QString base = f.repo.commitAll("base");
    runTask(f.git.switchBranch(f.repo.path(), QStringLiteral("feature/one"), GitSwitch::create));
    f.repo.write("f.txt", "1\n");
    f.repo.commitAll("work");
    // Starts from feature/one, which is one commit ahead, so finding HEAD at base shows that the
    // given commit was used and not the current one.
    runTask(f.git.createBranchAt(f.repo.path(), QStringLiteral("at-base"), base));
    EXPECT_EQ(f.branch(), "at-base");
    EXPECT_EQ(f.repo.head(), base);
    // The renamed branch is the checked-out one, so HEAD has to follow it to the new name.
    runTask(f.git.renameBranch(f.repo.path(), QStringLiteral("at-base"), QStringLiteral("renamed")));
    EXPECT_EQ(f.branch(), "renamed");
    runTask(f.git.checkoutDetached(f.repo.path(), base));
    EXPECT_EQ(f.branch(), "");

    // main is still at base and lacks the "work" commit, which is what makes the unforced delete
    // below fail.
    runTask(f.git.switchBranch(f.repo.path(), QStringLiteral("main")));
    try {
        runTask(f.git.deleteBranch(f.repo.path(), QStringLiteral("feature/one")));
        FAIL() << "an unmerged branch was deleted";
    } catch (const GitUnmergedBranchError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("not fully merged")));
    }
    runTask(f.git.deleteBranch(f.repo.path(), QStringLiteral("feature/one"), GitForce::yes));
    // Both branches point at base, so their dates are equal and git falls back to the order of
    // names. That makes the exact list predictable without sorting.
    EXPECT_EQ(runTask(f.git.branches(f.repo.path())), QStringList({"main", "renamed"}));
}

TEST(GitClientBranches, TagsAndResets) {
    BranchFixture f;
    f.repo.write("f.txt", "1\n");
    const QString first = f.repo.commitAll("first");
    f.repo.write("f.txt", "2\n");
    f.repo.commitAll("second");
    // Only white space, so no annotated tag is made: the name resolves straight to a commit, where
    // an annotated one would report "tag".
    runTask(f.git.createTag(f.repo.path(), QStringLiteral("light"), first, QStringLiteral("  \n")));
    runTask(f.git.createTag(f.repo.path(), QStringLiteral("annotated"), first, QStringLiteral("  Release notes\n")));
    EXPECT_EQ(f.repo.git({"cat-file", "-t", "light"}), "commit\n");
    // The leading spaces are trimmed away. Of the two line breaks, one ends the message and the
    // other ends the line of the listing.
    EXPECT_EQ(f.repo.git({"tag", "-l", "--format=%(contents)", "annotated"}), "Release notes\n\n");
    runTask(f.git.deleteTag(f.repo.path(), QStringLiteral("light")));
    EXPECT_EQ(f.repo.git({"tag"}), "annotated\n");

    // The three modes run in this order on the same target, each undoing one layer more. After
    // soft, the index and file still hold "2", so the change is staged; mixed takes it out of the
    // index; hard puts "1" back in the file.
    runTask(f.git.reset(f.repo.path(), first, GitResetMode::soft));
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "M  f.txt\n");
    runTask(f.git.reset(f.repo.path(), first, GitResetMode::mixed));
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), " M f.txt\n");
    runTask(f.git.reset(f.repo.path(), first, GitResetMode::hard));
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
}

TEST(GitClientBranches, RevertAndCherryPickNeverLeaveAStopBehind) {
    BranchFixture f;
    f.repo.write("f.txt", "base\n");
    f.repo.commitAll("base");
    // The side branch gets two commits: one adds side.txt, the other edits f.txt. main then edits
    // the same line of f.txt, so that second commit can't be picked onto main without a conflict.
    f.repo.git({"switch", "--quiet", "-c", "side"});
    f.repo.write("side.txt", "s\n");
    f.repo.commitAll("side");
    f.repo.write("f.txt", "side\n");
    const QString conflicting = f.repo.commitAll("side edits f");
    f.repo.git({"switch", "--quiet", "main"});
    f.repo.write("f.txt", "main\n");
    f.repo.commitAll("main edits f");
    // "-X ours" settles the clash in f.txt in favour of main, so the merge goes through and
    // side.txt is the only thing it brings in.
    f.repo.git({"merge", "--quiet", "--no-ff", "-X", "ours", "-m", "merge side", "side"});

    // A merge commit is reverted against its first parent.
    GitCommit merge;
    merge.hash = f.repo.head();
    // git prints the parents separated by spaces. A merge gives two, which makes revert add its
    // main line option.
    merge.parents = QString::fromUtf8(f.repo.git({"log", "-1", "--format=%P"})).trimmed().split(u' ');
    runTask(f.git.revert(f.repo.path(), merge));
    EXPECT_FALSE(f.repo.exists("side.txt"));

    const QString before = f.repo.head();
    GitCommit pick;
    pick.hash = conflicting;
    // cherryPick looks only at how many parents there are, so one made-up entry is enough to mark
    // an ordinary commit.
    pick.parents = {QStringLiteral("x")};
    EXPECT_THROW(runTask(f.git.cherryPick(f.repo.path(), pick)), GitError);
    // HEAD, the index and files, and the marker git keeps during a stopped pick are checked apart,
    // since a half-done abort could leave just one of them behind.
    EXPECT_EQ(f.repo.head(), before);
    EXPECT_EQ(f.repo.git({"status", "--porcelain"}), "");
    EXPECT_FALSE(f.repo.exists(".git/CHERRY_PICK_HEAD"));
}

TEST(GitClientBranches, MergePreviewAndMerges) {
    BranchFixture f;
    f.repo.write("f.txt", "base\n");
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "feature"});
    // Two added lines here and one replaced line in f.txt make 2 files, 3 additions and 1
    // deletion. The subjects come newest first.
    f.repo.write("a.txt", "1\n2\n");
    f.repo.commitAll("add a");
    f.repo.write("f.txt", "changed\n");
    f.repo.commitAll("change f");
    f.repo.git({"switch", "--quiet", "main"});
    EXPECT_EQ(runTask(f.git.mergePreview(f.repo.path(), QStringLiteral("feature"))),
              (GitMergePreview{{"change f", "add a"}, 2, 3, 1}));
    EXPECT_FALSE(runTask(f.git.merge(f.repo.path(), QStringLiteral("feature"))));
    // main has no commit of its own since the branch began, so git could have fast-forwarded; the
    // subject shows that a merge commit was made instead.
    EXPECT_EQ(f.repo.git({"log", "-1", "--format=%s"}), "Merge branch 'feature'\n");
    // A failure other than a conflict is git's own.
    EXPECT_TRUE(f.error(ignoringValue(f.git.merge(f.repo.path(), QStringLiteral("no-such-branch"))))
                    .contains(QLatin1String("no-such-branch")));
}

TEST(GitClientBranches, FastForwardElsewhereNeverTouchesTheWorkTree) {
    BranchFixture f;
    f.repo.write("f.txt", "1\n");
    f.repo.commitAll("one");
    f.repo.git({"branch", "behind"});
    f.repo.write("f.txt", "2\n");
    const QString tip = f.repo.commitAll("two");
    // An unsaved edit in the very file that the two commits differ in: any write to the work tree
    // would lose it.
    f.repo.write("f.txt", "uncommitted\n");
    runTask(f.git.fastForwardBranch(f.repo.path(), QStringLiteral("behind"), QStringLiteral("main"),
                                    GitCheckout::elsewhere));
    EXPECT_EQ(QString::fromUtf8(f.repo.git({"rev-parse", "behind"})).trimmed(), tip);
    EXPECT_EQ(f.repo.read("f.txt"), "uncommitted\n");
}

TEST(GitClientBranches, RebaseCommitsRefusesOtherHistoriesAndMerges) {
    BranchFixture f;
    f.repo.write("f.txt", "1\n");
    const QString root = f.repo.commitAll("root");
    f.repo.git({"switch", "--quiet", "-c", "other"});
    // Made on "other" only, so it is no ancestor of main even though both branches share the root.
    const QString elsewhere = f.repo.commitAll("elsewhere");
    f.repo.git({"switch", "--quiet", "main"});
    f.repo.commitAll("two");
    EXPECT_EQ(f.error(ignoringValue(f.git.rebaseCommits(f.repo.path(), elsewhere))),
              QStringLiteral("That commit isn't in the checked-out branch's history."));
    const std::vector<GitCommit> fromRoot = runTask(f.git.rebaseCommits(f.repo.path(), root));
    // Asserted and not just expected, because the next line reads the first element. The given
    // commit is itself part of the list, and the oldest comes first: root, then two.
    ASSERT_EQ(fromRoot.size(), 2u);
    EXPECT_EQ(fromRoot[0].subject, "root");
    // The same call succeeded above. Now a merge lies between root and HEAD, and that alone makes
    // it fail.
    f.repo.git({"merge", "--quiet", "--no-ff", "-m", "merge other", "other"});
    EXPECT_EQ(f.error(ignoringValue(f.git.rebaseCommits(f.repo.path(), root))),
              QStringLiteral("There's a merge among these commits, which an interactive rebase would flatten."));
}

TEST(GitClientBranches, InteractiveRebaseFromTheRootSquashesAndDrops) {
    BranchFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.commitAll("first");
    f.repo.write("b.txt", "b\n");
    f.repo.commitAll("second");
    f.repo.write("c.txt", "c\n");
    f.repo.commitAll("third");
    // The commit without parents, so the rebase covers the entire history and has no commit
    // beneath it to build on.
    const QString root = QString::fromUtf8(f.repo.git({"rev-list", "--max-parents=0", "HEAD"})).trimmed();
    const std::vector<GitCommit> commits = runTask(f.git.rebaseCommits(f.repo.path(), root));
    ASSERT_EQ(commits.size(), 3u);
    EXPECT_FALSE(runTask(f.git.interactiveRebase(f.repo.path(), {})));
    // Three commits become one: the first gets a new message, the second is folded into it without
    // its own message, and the third is left out. The quotes and the blank line check that the
    // message arrives unchanged.
    const std::vector<GitRebaseStep> plan{
        {commits[0], GitRebaseAction::reword, QStringLiteral("First, \"reworded\"\n\nwith a body")},
        {commits[1], GitRebaseAction::fixup, std::nullopt},
        {commits[2], GitRebaseAction::drop, std::nullopt}};
    EXPECT_FALSE(runTask(f.git.interactiveRebase(f.repo.path(), plan)));
    // A single message shows that one commit is left. It ends with its own line break, and the log
    // adds another.
    EXPECT_EQ(f.repo.git({"log", "--format=%B"}), "First, \"reworded\"\n\nwith a body\n\n");
    EXPECT_TRUE(f.repo.exists("b.txt"));
    EXPECT_FALSE(f.repo.exists("c.txt"));
}

TEST(GitClientBranches, PushChoosesOriginAndPullBranchNeedsTracking) {
    BranchFixture f;
    const GitTestRepository backup(f.env.root() + QStringLiteral("/backup.git"), QStringLiteral("main"), true);
    const GitTestRepository origin(f.env.root() + QStringLiteral("/origin.git"), QStringLiteral("main"), true);
    f.repo.commitAll("one");
    f.repo.git({"remote", "add", "backup", backup.path()});

    // "backup" is the only remote at this point, so push has to settle for it, and the upstream
    // shows that it recorded the choice.
    GitStatus status = *runTask(f.git.status(f.repo.path()));
    runTask(f.git.push(status));
    EXPECT_EQ(f.repo.git({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "backup/main\n");

    // Without an upstream, push must choose again. Both remotes exist now, and origin wins
    // although backup was added first.
    f.repo.git({"branch", "--unset-upstream"});
    f.repo.git({"remote", "add", "origin", origin.path()});
    // push goes by the status it is given, so the status has to be read again after the remotes
    // change.
    status = *runTask(f.git.status(f.repo.path()));
    runTask(f.git.push(status));
    EXPECT_EQ(f.repo.git({"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/main\n");

    // Clears the branch in the status only, while the repository stays on main; the refusal
    // therefore comes from the status.
    status.branch.reset();
    EXPECT_EQ(f.error(f.git.push(status)), QStringLiteral("There is no branch or remote to push."));
    f.repo.git({"branch", "loose"});
    EXPECT_EQ(f.error(f.git.pullBranch(f.repo.path(), QStringLiteral("loose"), GitCheckout::elsewhere)),
              QStringLiteral("loose doesn't track a remote branch."));
}

TEST(GitClientBranches, RemoteBranchListsAndCheckout) {
    BranchFixture f;
    const GitTestRepository origin(f.env.root() + QStringLiteral("/origin.git"), QStringLiteral("main"), true);
    f.repo.commitAll("one");
    f.repo.git({"remote", "add", "origin", origin.path()});
    // Creates feature and team/x on origin from main, with no local branches of those names.
    f.repo.git({"push", "--quiet", "origin", "main", "main:feature", "main:team/x"});
    // Adds the ref origin/HEAD, which both listings have to leave out.
    f.repo.git({"remote", "set-head", "origin", "main"});
    f.repo.git({"fetch", "--quiet", "origin"});
    // A ref directly under refs/remotes with no remote in its name: the general listing keeps it,
    // the remote one drops it.
    f.repo.git({"update-ref", "refs/remotes/lonely", "HEAD"});
    f.repo.git({"branch", "feature"});

    // The refs all point at one commit, so the lists are sorted to keep the check free of how ties
    // are ordered.
    QStringList all = runTask(f.git.branches(f.repo.path(), GitBranchScope::localAndRemote));
    all.sort();
    EXPECT_EQ(all, QStringList({"feature", "lonely", "main", "origin/feature", "origin/main", "origin/team/x"}));
    QStringList remote = runTask(f.git.remoteBranches(f.repo.path()));
    remote.sort();
    EXPECT_EQ(remote, QStringList({"origin/feature", "origin/main", "origin/team/x"}));

    runTask(f.git.checkoutRemoteBranch(f.repo.path(), QStringLiteral("origin/feature")));
    EXPECT_EQ(f.branch(), "feature");
    EXPECT_EQ(runGit(f.repo.path(), {"config", "branch.feature.remote"}, {}, true), "");  // the local one, untouched
    // There is no local team/x yet, so this takes the other path: only "origin/" is cut from the
    // name, and the new branch tracks its source.
    runTask(f.git.checkoutRemoteBranch(f.repo.path(), QStringLiteral("origin/team/x")));
    EXPECT_EQ(f.branch(), "team/x");
    EXPECT_EQ(f.repo.git({"rev-parse", "--abbrev-ref", "team/x@{upstream}"}), "origin/team/x\n");

    runTask(f.git.deleteRemoteBranch(f.repo.path(), QStringLiteral("origin/team/x")));
    // Asked of the origin repository itself, since a ref missing here wouldn't prove that the
    // branch is gone there.
    EXPECT_EQ(origin.git({"branch", "--list", "team/x"}), "");
    runTask(f.git.createTag(f.repo.path(), QStringLiteral("v1"), QStringLiteral("HEAD"), QString()));
    runTask(f.git.pushTag(f.repo.path(), QStringLiteral("origin"), QStringLiteral("v1")));
    EXPECT_EQ(origin.git({"tag"}), "v1\n");
    runTask(f.git.deleteRemoteTag(f.repo.path(), QStringLiteral("origin"), QStringLiteral("v1")));
    EXPECT_EQ(origin.git({"tag"}), "");
}

}  // namespace
