// The client against a local bare origin, as a user goes through it: push with an upstream, pull,
// a conflicting merge and rebase, an interactive rebase rewording a commit in a folder whose path
// holds a quote, a space and a backslash, and a chat worktree made with its include files and
// removed again.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "features/git/chat_worktrees.h"
#include "features/git/git_client.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runGit;
using testing_support::runTask;

namespace {

struct OriginFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    GitTestRepository origin{env.root() + QStringLiteral("/origin.git"), QStringLiteral("main"), true};
    GitTestRepository mine{env.root() + QStringLiteral("/mine")};

    GitStatus status(const GitTestRepository &repo) const {
        return runTask(git.status(repo.path())).value_or(GitStatus{});
    }

    // A second clone of the origin, as a colleague's.
    GitTestRepository colleague() const {
        const QString path = env.root() + QStringLiteral("/colleague");
        runGit(env.root(), {"clone", "--quiet", origin.path(), path});
        GitTestRepository clone(path);
        return clone;
    }
};

TEST(GitRemoteScenarios, PushSetsTheUpstreamThenPullBringsAColleaguesWork) {
    OriginFixture f;
    f.mine.write("shared.txt", "one\n");
    f.mine.commitAll("first");
    f.mine.git({"remote", "add", "origin", f.origin.path()});
    GitStatus status = f.status(f.mine);
    EXPECT_EQ(status.upstream, std::nullopt);
    EXPECT_TRUE(status.canPush());
    runTask(f.git.push(status));
    status = f.status(f.mine);
    EXPECT_EQ(status.upstream, "origin/main");
    EXPECT_FALSE(status.canPush());
    EXPECT_EQ(f.origin.git({"rev-parse", "main"}), f.mine.git({"rev-parse", "HEAD"}));

    const GitTestRepository colleague = f.colleague();
    colleague.write("theirs.txt", "theirs\n");
    const QString theirs = colleague.commitAll("colleague's work");
    colleague.git({"push", "--quiet"});
    runTask(f.git.fetch(f.mine.path()));
    EXPECT_EQ(f.status(f.mine).behind, 1);
    runTask(f.git.pull(f.mine.path()));
    EXPECT_EQ(f.mine.head(), theirs);
    EXPECT_EQ(f.status(f.mine).behind, 0);
}

TEST(GitRemoteScenarios, ConflictingMergeAndRebaseStopAndGoOn) {
    OriginFixture f;
    f.mine.write("shared.txt", "base\n");
    f.mine.commitAll("base");
    f.mine.git({"remote", "add", "origin", f.origin.path()});
    f.mine.git({"push", "--quiet", "--set-upstream", "origin", "main"});
    const GitTestRepository colleague = f.colleague();
    colleague.write("shared.txt", "theirs\n");
    colleague.commitAll("their line");
    colleague.git({"push", "--quiet"});
    f.mine.write("shared.txt", "mine\n");
    f.mine.commitAll("my line");
    runTask(f.git.fetch(f.mine.path()));

    // A merge that stops at the conflict answers true and leaves the merge to finish.
    EXPECT_TRUE(runTask(f.git.merge(f.mine.path(), QStringLiteral("origin/main"))));
    GitStatus status = f.status(f.mine);
    EXPECT_EQ(status.mergeMessage, "Merge remote-tracking branch 'origin/main'");
    ASSERT_EQ(status.conflicts().size(), 1u);
    runTask(f.git.abortMerge(f.mine.path()));
    EXPECT_EQ(f.status(f.mine).mergeMessage, std::nullopt);

    // The same as a rebase: refused while markers remain, finished once they are gone.
    runGit(f.mine.path(), {"rebase", "origin/main"}, {}, true);
    ASSERT_TRUE(f.status(f.mine).rebase);
    EXPECT_THROW(runTask(f.git.continueRebase(f.mine.path())), GitError);
    f.mine.write("shared.txt", "theirs\nmine\n");
    EXPECT_FALSE(runTask(f.git.continueRebase(f.mine.path())));
    status = f.status(f.mine);
    EXPECT_EQ(status.rebase, std::nullopt);
    EXPECT_EQ(status.ahead, 1);
    EXPECT_EQ(f.mine.read("shared.txt"), "theirs\nmine\n");
}

TEST(GitRemoteScenarios, InteractiveRebaseRewordsInAFolderWithAQuoteASpaceAndABackslash) {
    testing_support::TestEnvironment env;
    const GitClient git;
    const GitTestRepository repo(env.root() + QStringLiteral("/it's a \\repo"));
    repo.write("a.txt", "a\n");
    repo.commitAll("first");
    repo.write("b.txt", "b\n");
    repo.commitAll("second");
    repo.write("c.txt", "c\n");
    repo.commitAll("third");
    const QString first = QString::fromUtf8(repo.git({"rev-list", "--max-parents=0", "HEAD"})).trimmed();
    const std::vector<GitCommit> commits = runTask(git.rebaseCommits(repo.path(), first));
    ASSERT_EQ(commits.size(), 3u);
    const QString message = QStringLiteral("Second, reworded: it's \"quoted\"\n\n$(not run) `nor this`");
    const std::vector<GitRebaseStep> plan{{commits[1], GitRebaseAction::reword, message},
                                          {commits[2], GitRebaseAction::pick, std::nullopt}};
    EXPECT_FALSE(runTask(git.interactiveRebase(repo.path(), plan)));
    EXPECT_EQ(repo.git({"log", "--format=%s", "-3"}), "third\nSecond, reworded: it's \"quoted\"\nfirst\n");
    EXPECT_EQ(QString::fromUtf8(repo.git({"log", "-1", "--skip=1", "--format=%B"})).trimmed(), message);
    EXPECT_EQ(QString::fromUtf8(repo.git({"rev-list", "--max-parents=0", "HEAD"})).trimmed(), first);
    // The plan's files stay in the app's rebase folder.
    EXPECT_TRUE(QFile::exists(repo.path() + QStringLiteral("/.git/pelto-rebase/message-0.txt")));
    EXPECT_TRUE(QFile::exists(repo.path() + QStringLiteral("/.git/pelto-rebase/todo.txt")));
}

TEST(GitRemoteScenarios, ChatWorktreeWithItsIncludeFilesAndRemovedAgain) {
    OriginFixture f;
    f.mine.write(".gitignore", ".env\n");
    f.mine.write(".worktreeinclude", ".env\n");
    f.mine.write("app.txt", "app\n");
    f.mine.commitAll("base");
    f.mine.write(".env", "TOKEN=local\n");

    const CreatedChatWorktree created =
        runTask(createChatWorktree(f.git, f.mine.path(), QStringLiteral("Try an idea")));
    EXPECT_EQ(created.workingDirectory, created.worktree.path);
    EXPECT_EQ(created.worktree.base, "main");
    const GitTestRepository worktree(created.worktree.path);
    EXPECT_EQ(worktree.read(".env"), "TOKEN=local\n");
    EXPECT_EQ(runTask(f.git.currentBranch(created.worktree.path)), created.worktree.branch);
    EXPECT_EQ(runTask(f.git.mainWorktree(created.worktree.path)), QDir(f.mine.path()).canonicalPath());

    // The copied include file is ignored, so the worktree counts as clean and goes without force.
    runTask(f.git.removeWorktree(f.mine.path(), created.worktree.path));
    EXPECT_FALSE(QDir(created.worktree.path).exists());
    EXPECT_FALSE(f.mine.git({"worktree", "list"}).contains(created.worktree.path.toUtf8()));
    EXPECT_EQ(runTask(f.git.branches(f.mine.path())).size(), 2);  // the branch stays
}

}  // namespace
