// Reading a picked "@diff", "@branch" and "@terminal" in repositories made with real git.
#include "features/chat/ui/composer/context_mentions.h"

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

// What each test starts from: an environment whose root holds its repositories, and one git
// client. read() runs the coroutine to its end, so the tests can compare plain values.
struct Repositories {
    testing_support::TestEnvironment env;
    std::shared_ptr<const GitClient> git = std::make_shared<const GitClient>();

    ContextMentionContent read(ContextMention kind, const QString &folder,
                               std::optional<QString> terminal = std::nullopt) {
        return runTask(readContextMention(kind, folder, git, std::move(terminal)));
    }
    // Comparing with this value also checks that no text came along with the problem, since
    // equality covers both members.
    static ContextMentionContent problem(ContextMentionProblem problem) { return {problem, std::nullopt}; }
};

TEST(ContextMentions, UncommittedChangesAndTheBranchOnACleanDefaultBranch) {
    Repositories r;
    const GitTestRepository repo(r.env.root() + QStringLiteral("/shop"));
    repo.write("app.txt", "one\n");
    repo.commitAll("base");
    // Also creates the subfolder that the later read starts from.
    repo.write("src/deep/file.txt", "x\n");
    repo.commitAll("more");
    EXPECT_EQ(r.read(ContextMention::diff, repo.path()), Repositories::problem(ContextMentionProblem::noChanges));
    EXPECT_EQ(r.read(ContextMention::branch, repo.path()), Repositories::problem(ContextMentionProblem::onBaseBranch));

    // From a folder below the top, the repository's whole work is read.
    repo.write("app.txt", "two\n");
    repo.write("new.txt", "fresh\n");
    // The changed files lie at the top while the read starts in src/deep, so finding them shows
    // that the top was resolved first.
    const ContextMentionContent changes = r.read(ContextMention::diff, repo.path() + QStringLiteral("/src/deep"));
    // If there is no text, the message prints the problem's number.
    ASSERT_TRUE(changes.text) << int(changes.problem.value_or(ContextMentionProblem::failed));
    EXPECT_FALSE(changes.problem);
    EXPECT_TRUE(changes.text->contains(QLatin1String("-one\n+two")));
    EXPECT_TRUE(changes.text->contains(QLatin1String("+fresh"))) << "untracked files come too";
}

TEST(ContextMentions, TheDefaultBranchKnownOnlyAsTheRemotesIsStillTheDefaultBranch) {
    Repositories r;
    const GitTestRepository origin(r.env.root() + QStringLiteral("/origin"));
    origin.write("app.txt", "one\n");
    origin.commitAll("base");
    const QString clone = r.env.root() + QStringLiteral("/clone");
    runGit(r.env.root(), {"clone", "--quiet", origin.path(), clone});
    // Secures the premise of the test: were the answer plain "main", the next check would pass by
    // simple equality and never reach the comparison with the end of "origin/main".
    ASSERT_EQ(runTask(r.git->defaultBranch(clone)), QStringLiteral("origin/main"));
    EXPECT_EQ(r.read(ContextMention::branch, clone), Repositories::problem(ContextMentionProblem::onBaseBranch));
}

TEST(ContextMentions, AFeatureBranchADetachedHeadAndNoDefaultBranch) {
    Repositories r;
    const GitTestRepository repo(r.env.root() + QStringLiteral("/shop"));
    repo.write("app.txt", "one\ntwo\nthree\nfour\n");
    repo.commitAll("base");
    repo.git({"checkout", "--quiet", "-b", "feature"});
    repo.git({"mv", "app.txt", "main.txt"});
    // Three of the four lines stay, 14 of 19 bytes, which is alike enough for git's rename
    // detection to pair main.txt with app.txt.
    repo.write("main.txt", "one\ntwo\nthree\nFOUR\n");
    repo.commitAll("rename and change");

    const ContextMentionContent branch = r.read(ContextMention::branch, repo.path());
    ASSERT_TRUE(branch.text);
    // The expected diff comes from git itself. The three dots compare HEAD with the commit where
    // the branch split from main, not with main's present tip.
    const QString expected = QStringLiteral("Changes on this branch since it split from main:\n") +
                             QString::fromUtf8(repo.git({"diff", "-M", "main...HEAD"}));
    EXPECT_EQ(*branch.text, expected);
    EXPECT_TRUE(branch.text->contains(QLatin1String("rename from app.txt")));

    // HEAD stays on the same commit and only the branch name goes, so the text must be the same as
    // before.
    repo.git({"checkout", "--quiet", "--detach", "HEAD"});
    const ContextMentionContent detached = r.read(ContextMention::branch, repo.path());
    EXPECT_EQ(detached.text, expected) << "a detached head compares with the default branch too";

    // Back on the default branch's commit, detached: nothing since the split.
    repo.git({"checkout", "--quiet", "--detach", "main"});
    // The answer is noChanges and not onBaseBranch, because a detached head has no branch name to
    // match against the base.
    EXPECT_EQ(r.read(ContextMention::branch, repo.path()), Repositories::problem(ContextMentionProblem::noChanges));

    // The repository's only branch is "trunk" and it has no remote, so no default branch is found.
    const GitTestRepository trunk(r.env.root() + QStringLiteral("/trunk"), QStringLiteral("trunk"));
    trunk.write("a.txt", "a\n");
    trunk.commitAll("base");
    EXPECT_EQ(r.read(ContextMention::branch, trunk.path()), Repositories::problem(ContextMentionProblem::noBaseBranch));
    // A default branch with no history in common: git fails, and the mention says so.
    trunk.git({"checkout", "--quiet", "--orphan", "main"});
    // An orphan checkout keeps the index of the branch it came from. Emptying it makes the new
    // commit hold b.txt alone.
    trunk.git({"rm", "-r", "--cached", "--quiet", "."});
    trunk.write("b.txt", "b\n");
    trunk.git({"add", "b.txt"});
    trunk.git({"commit", "--quiet", "-m", "unrelated"});
    // The file a.txt was left in the folder untracked when the index was emptied; -f lets the
    // checkout write over it.
    trunk.git({"checkout", "--quiet", "-f", "trunk"});
    // Now that "main" exists it is taken as the base, but the two branches have no commit to split
    // from. Git's error arrives as a GitError, which readContextMention turns into failed.
    EXPECT_EQ(r.read(ContextMention::branch, trunk.path()), Repositories::problem(ContextMentionProblem::failed));
}

TEST(ContextMentions, TheTerminalAndAProcess) {
    Repositories r;
    EXPECT_EQ(r.read(ContextMention::terminal, r.env.root()),
              Repositories::problem(ContextMentionProblem::emptyTerminal));
    EXPECT_EQ(r.read(ContextMention::terminal, r.env.root(), QStringLiteral("\n  \n")),
              Repositories::problem(ContextMentionProblem::emptyTerminal));
    // Each line loses its trailing blanks, the last prompt's too, so "$ " becomes "$". The
    // parentheses around the expected value keep the comma in its braces from splitting the
    // macro's arguments.
    EXPECT_EQ(r.read(ContextMention::terminal, r.env.root(), QStringLiteral("$ make   \nok\n$ ")),
              (ContextMentionContent{std::nullopt, QStringLiteral("$ make\nok\n$")}));
    // A process gives neither a problem nor a text, even though nothing failed.
    EXPECT_EQ(r.read(ContextMention::process, r.env.root()), ContextMentionContent{});
    // Outside any repository neither git kind has anything to give.
    EXPECT_EQ(r.read(ContextMention::diff, r.env.root()), Repositories::problem(ContextMentionProblem::noChanges));
    // With no top to find, the folder itself is asked for its default branch, and there is none.
    EXPECT_EQ(r.read(ContextMention::branch, r.env.root()), Repositories::problem(ContextMentionProblem::noBaseBranch));
}

}  // namespace
