/*
 * Runs folderGitContext against real repositories in a temporary environment and checks the text
 * line by line. One repository goes through two states: first many untracked files on the main
 * branch, then a clean tree on a topic branch. The last checks cover the cases that give no
 * summary.
 */
#include <gtest/gtest.h>

#include "features/project/folder_git_context.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using testing_support::runTask;

TEST(FolderGitContext, SummarizesTheRepositoryAsTheConversationStarts) {
    testing_support::TestEnvironment environment;
    const testing_support::GitTestRepository repo(environment.root() + "/repo");
    const pelto::GitClient git;
    repo.write("base.txt", "base\n");
    repo.commitAll("Add the base");
    // The numbers are padded to two digits so that name order is also number order: file-00 comes
    // first and file-39 is the fortieth, which the checks on the cut list rely on.
    for (int i = 0; i < 45; ++i)
        repo.write(QByteArray("file-") + QByteArray::number(i).rightJustified(2, '0') + ".txt", "x\n");

    const std::optional<QString> busy = runTask(pelto::folderGitContext(repo.path(), git, true));
    ASSERT_TRUE(busy);
    const QStringList lines = busy->split(u'\n');
    // Two opening lines, two for branches, one heading, 40 files, the "more" line, the commits
    // heading, one commit and the closing line make 49.
    ASSERT_EQ(lines.size(), 49);
    EXPECT_EQ(lines[2], "- Current branch: `main`");
    EXPECT_EQ(lines[3], "- Main branch, which pull requests usually go to: `main`");
    EXPECT_EQ(lines[4],
              "- Uncommitted changes, some perhaps by the user, which you must leave as they are unless asked:");
    EXPECT_EQ(lines[5], "  ?? file-00.txt");
    EXPECT_EQ(lines[44], "  ?? file-39.txt");
    EXPECT_EQ(lines[45], "  … and 5 more");
    EXPECT_EQ(lines[46], "- Recent commits:");
    EXPECT_TRUE(lines[47].endsWith(" Add the base"));
    EXPECT_EQ(lines.last(), "</git-status>");

    // A clean repository, on a branch of its own, whose main branch comes from its remote.
    repo.commitAll("Add the files");
    // The remote's refs are written by hand, so no remote is needed. origin/HEAD points at main
    // while the switch below makes topic current, which shows that the two branch lines come from
    // different places.
    repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    repo.git({"switch", "--quiet", "-c", "topic"});
    const QString clean = *runTask(pelto::folderGitContext(repo.path(), git, true));
    EXPECT_TRUE(clean.startsWith(
        "<git-status>\nThe repository as this conversation started. It's a snapshot that doesn't change as you work; "
        "run `git status` for how things stand now.\n- Current branch: `topic`\n"
        "- Main branch, which pull requests usually go to: `main`\n- Uncommitted changes: none\n- Recent commits:\n  "))
        << clean.toStdString();

    // Not wanted (a later message), no folder, or no repository: nothing.
    EXPECT_EQ(runTask(pelto::folderGitContext(repo.path(), git, false)), std::nullopt);
    EXPECT_EQ(runTask(pelto::folderGitContext(std::nullopt, git, true)), std::nullopt);
    EXPECT_EQ(runTask(pelto::folderGitContext(environment.home(), git, true)), std::nullopt);
}

}  // namespace
