/*
 * Tests the naming and path functions on fixed input, then creates real worktrees with git in a
 * temporary environment. WorktreeFixture supplies the environment, the client and a repository,
 * and runTask drives each coroutine to its result. The last test goes one step further: it hands
 * created worktrees and conversations to listManagedWorktrees and checks how both sources are
 * merged.
 */
#include "features/git/chat_worktrees.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "features/git/managed_worktrees.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

TEST(WorktreeBranchName, SlugOfTheTitleAndAStamp) {
    // A fixed time makes the stamp predictable: the last five digits of loyw3v28 are w3v28.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(1700000000000);  // base 36: loyw3v28
    const struct {
        const char *title;
        const char *branch;
    } cases[] = {
        {"Fix the Login-Page, quickly! Then test", "pelto/fix-the-login-page-w3v28"},
        {"Überprüfung der Äpfel", "pelto/berpr-fung-der-pfel-w3v28"},
        {"日本語のタイトル", "pelto/chat-w3v28"},
        {"", "pelto/chat-w3v28"},
        {"abcdefghijklmnop qrstuvwxyzabcdef ghijklmnop", "pelto/abcdefghijklmnop-qrstuvwxyzabcde-w3v28"},
        {"abcdefghijklmnopqrstuvwxyzabcde fg", "pelto/abcdefghijklmnopqrstuvwxyzabcde-w3v28"},  // cut at the dash
    };
    for (const auto &c : cases)
        EXPECT_EQ(worktreeBranchName(QString::fromUtf8(c.title), time), QString::fromUtf8(c.branch)) << c.title;
    // 35 ms is the single digit "z"; short stamps are not padded to five.
    EXPECT_EQ(worktreeBranchName("x", QDateTime::fromMSecsSinceEpoch(35)), "pelto/x-z");
}

TEST(MovedFolder, MapsOnlyTheFolderAndWhatIsBelowIt) {
    const QString from = QStringLiteral("/home/u/.pelto/worktrees/app/chat-1");
    const QString to = QStringLiteral("/code/app");
    EXPECT_EQ(movedFolder(from, from, to), to);
    EXPECT_EQ(movedFolder(from + QStringLiteral("/src/ui"), from, to), QStringLiteral("/code/app/src/ui"));
    // "chat-1-2" begins with the text "chat-1" but is a sibling, not a folder below it.
    EXPECT_EQ(movedFolder(from + QStringLiteral("-2/src"), from, to), std::nullopt);
    EXPECT_EQ(movedFolder(QStringLiteral("/elsewhere"), from, to), std::nullopt);
}

TEST(PositionWithin, GivenAndResolvedFormsWithExactCase) {
    testing_support::TestEnvironment env;
    // The top level is given with its links resolved, because positionWithin resolves only the
    // folder and compares it with the top level as passed.
    const QString top = QDir(env.root()).canonicalPath() + QStringLiteral("/top");
    QDir().mkpath(top + QStringLiteral("/a/b"));
    QFile::link(top + QStringLiteral("/a"), env.root() + QStringLiteral("/shortcut"));
    EXPECT_EQ(positionWithin(top + QStringLiteral("/a/b/"), top), QStringLiteral("/a/b"));
    EXPECT_EQ(positionWithin(top, top), QString());
    // The path through the link doesn't start with the top level; only its resolved form,
    // "/top/a/b" below the root, does.
    EXPECT_EQ(positionWithin(env.root() + QStringLiteral("/shortcut/b"), top), QStringLiteral("/a/b"));
    EXPECT_EQ(positionWithin(top + QStringLiteral("-sibling/a"), top), QString());
    // Another letter case is another folder on Linux.
    EXPECT_EQ(positionWithin(top.toUpper() + QStringLiteral("/a"), top), QString());
}

// The order of the members matters: the repository's path is taken from the environment, which
// must therefore be built first.
struct WorktreeFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    GitTestRepository repo{env.root() + QStringLiteral("/projects/app")};
};

TEST(CreateChatWorktree, CopiesIncludeFilesAndWorksInTheSameSubfolder) {
    WorktreeFixture f;
    f.repo.write(".gitignore", "*.env\n");
    f.repo.write(".worktreeinclude", "*.env\n");
    f.repo.write("src/main.c", "int main;\n");
    f.repo.write("config.env", "tracked on main\n");
    // The ignore file covers *.env, so only --force gets this file into the commit on main.
    f.repo.git({"add", "--force", "config.env"});
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "work"});
    // --cached takes the file out of the index but leaves it on disk. On "work" it is thus an
    // ignored local file that the include list names, while main still tracks it.
    f.repo.git({"rm", "--quiet", "--cached", "config.env"});
    f.repo.commitAll("untrack config");
    f.repo.write("config.env", "local edit\n");
    f.repo.write("src/local.env", "KEY=1\n");
    // An ignored link to a key outside the checkout would put a copy of the key where the agent works.
    f.env.writeFile("home/.aws/credentials", "aws_secret_access_key = x\n");
    ASSERT_TRUE(QFile::link(f.env.home() + QStringLiteral("/.aws/credentials"), f.repo.path() + "/src/leak.env"));

    // Starts in "src" and from "main" although "work" is checked out, so the given base, not the
    // current branch, must decide what the worktree holds.
    const CreatedChatWorktree created = runTask(createChatWorktree(f.git, f.repo.path() + QStringLiteral("/src"),
                                                                   QStringLiteral("Tidy up"), QStringLiteral("main")));
    const QString worktrees = f.env.home() + QStringLiteral("/.pelto/worktrees/app/");
    EXPECT_TRUE(created.worktree.path.startsWith(worktrees + QStringLiteral("tidy-up-")))
        << created.worktree.path.toStdString();
    EXPECT_TRUE(created.worktree.branch.startsWith(QStringLiteral("pelto/tidy-up-")));
    EXPECT_EQ(created.worktree.repository, QDir(f.repo.path()).canonicalPath());
    EXPECT_EQ(created.worktree.base, "main");
    EXPECT_EQ(created.workingDirectory, created.worktree.path + QStringLiteral("/src"));
    const GitTestRepository worktree(created.worktree.path);
    EXPECT_EQ(worktree.read("src/local.env"), "KEY=1\n");
    // The credentials file exists, so this would notice a copied link as well as a copied key.
    EXPECT_FALSE(QFileInfo::exists(created.worktree.path + QStringLiteral("/src/leak.env")));
    // The base branch has its own config.env: it is not replaced.
    EXPECT_EQ(worktree.read("config.env"), "tracked on main\n");
}

TEST(CreateChatWorktree, FailuresSayWhetherGitRefused) {
    WorktreeFixture f;
    f.repo.commitAll("base");
    try {
        // The environment's root lies above the repository, so git finds no main worktree there
        // and the error carries no cause.
        runTask(createChatWorktree(f.git, f.env.root(), QStringLiteral("x")));
        FAIL() << "made a worktree outside a repository";
    } catch (const WorktreeError &error) {
        EXPECT_EQ(error.folder(), f.env.root());
        EXPECT_FALSE(error.cause());
    }
    try {
        runTask(createChatWorktree(f.git, f.repo.path(), QStringLiteral("x"), QStringLiteral("no-such-base")));
        FAIL() << "made a worktree from a base that does not exist";
    } catch (const WorktreeError &error) {
        ASSERT_TRUE(error.cause());
        EXPECT_TRUE(error.cause()->message().contains(QLatin1String("no-such-base"))) << error.message().toStdString();
    }
    // Comes last because the case before needs a home folder: without one, creation stops before
    // git is asked to add anything, and there would be no cause to check.
    f.env.setVariable("HOME", "");
    EXPECT_THROW(runTask(createChatWorktree(f.git, f.repo.path(), QStringLiteral("x"))), WorktreeError);
}

TEST(ListManagedWorktrees, RecordedOnDiskAndGone) {
    WorktreeFixture f;
    f.repo.commitAll("base");
    const GitTestRepository other(f.env.root() + QStringLiteral("/elsewhere/app"));
    other.commitAll("base");
    const CreatedChatWorktree first = runTask(createChatWorktree(f.git, f.repo.path(), QStringLiteral("First")));
    // The same repository folder name: the same folder under the worktrees folder.
    const CreatedChatWorktree second = runTask(createChatWorktree(f.git, other.path(), QStringLiteral("Second")));
    // Both repositories are called "app", so the worktrees share a parent folder and only the
    // branch part of the path tells them apart.
    EXPECT_EQ(QFileInfo(first.worktree.path).path(), QFileInfo(second.worktree.path).path());
    // Opening the temporary QFile creates an empty file, and its destructor closes it at once.
    // This untracked file is the one change expected for the second worktree below.
    QFile(second.worktree.path + QStringLiteral("/new.txt")).open(QIODevice::WriteOnly);

    Conversation active = Conversation::create(QStringLiteral("active"));
    active.worktree = first.worktree;
    active.updatedAt = QDateTime::fromSecsSinceEpoch(2000);
    Conversation archived = Conversation::create(QStringLiteral("archived"));
    // This worktree is known only from the conversation's record: neither its repository "/r" nor
    // its folder was created.
    archived.worktree =
        ChatWorktree{QStringLiteral("/r"), f.env.root() + QStringLiteral("/gone/tree"), QStringLiteral("b"), {}};
    archived.archived = true;
    archived.updatedAt = QDateTime::fromSecsSinceEpoch(1000);

    // The archived conversation is passed first, yet the active one's worktree must lead the list,
    // and the one found only on disk must close it.
    const std::vector<ManagedWorktree> listed = runTask(listManagedWorktrees(f.git, {archived, active}));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].path, first.worktree.path);
    EXPECT_EQ(listed[0].changedFiles, 0);
    EXPECT_FALSE(listed[0].unused());
    EXPECT_EQ(listed[1].path, f.env.root() + QStringLiteral("/gone/tree"));
    EXPECT_FALSE(listed[1].exists);
    EXPECT_EQ(listed[1].changedFiles, 0);
    // An archived conversation alone doesn't keep a worktree in use; the active one at index 0
    // does.
    EXPECT_TRUE(listed[1].unused());
    EXPECT_EQ(listed[1].repositoryName(), "r");
    // Only on disk: no conversations, so unused; repository and branch asked of git.
    EXPECT_EQ(listed[2].path, second.worktree.path);
    EXPECT_TRUE(listed[2].conversations.empty());
    EXPECT_TRUE(listed[2].unused());
    EXPECT_EQ(listed[2].changedFiles, 1);
    EXPECT_EQ(listed[2].branch, second.worktree.branch);
    EXPECT_EQ(listed[2].repository, QDir(other.path()).canonicalPath());
    EXPECT_EQ(listed[2].repositoryName(), "app");
}

}  // namespace
