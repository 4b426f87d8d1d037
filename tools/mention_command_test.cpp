// `pelto-tools mention` on repositories made with real git, set beside git's own diff.
#include <gtest/gtest.h>

#include "program_run.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

namespace {

using pelto::tools_program::testing::peltoToolsProgram;
using pelto::tools_program::testing::Ran;
using pelto::tools_program::testing::runProgram;

// Walks one repository through the states a mention can meet, so the order of steps matters: a
// clean base branch, then a feature branch with a commit, then an uncommitted edit on top.
TEST(PeltoToolsMention, PrintsTheAttachmentOrTheProblemsName) {
    testing_support::TestEnvironment env;
    testing_support::GitTestRepository repo(env.root() + QStringLiteral("/shop"));
    repo.write("app.txt", "one\ntwo\n");
    repo.commitAll("base");
    // runProgram closes standard input without writing to it, so the terminal kind reads an empty
    // text here.
    const auto mention = [&](const char *kind) {
        return runProgram(peltoToolsProgram(), {"mention", kind, repo.path()});
    };

    Ran ran = mention("diff");
    EXPECT_EQ(ran.exitCode, 1);
    EXPECT_EQ(ran.out, "noChanges\n");
    EXPECT_EQ(mention("branch").out, "onBaseBranch\n");
    EXPECT_EQ(mention("terminal").out, "emptyTerminal\n");

    repo.git({"checkout", "--quiet", "-b", "feature"});
    repo.write("app.txt", "one\nTWO\n");
    repo.commitAll("change");
    ran = mention("branch");
    ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    // Three dots make git compare HEAD with the point where the branches split, not with the tip
    // of main.
    EXPECT_EQ(ran.out, "Changes on this branch since it split from main:\n" + repo.git({"diff", "-M", "main...HEAD"}));
    repo.write("app.txt", "uncommitted\n");
    // Compared with HEAD, the patch turns TWO into the uncommitted text and leaves out the
    // branch's own commit.
    EXPECT_EQ(mention("diff").out, repo.git({"diff", "-M", "HEAD", "--"}));

    // The terminal's text comes on standard input.
    QProcess terminal;
    // Started directly, since runProgram has no way to pass input.
    terminal.start(peltoToolsProgram(), {"mention", "terminal", repo.path()});
    terminal.write("\n$ make   \nbuilt\n$ \n\n");
    // The command reads until its limit or the end of input, so the channel must be closed for it
    // to go on.
    terminal.closeWriteChannel();
    ASSERT_TRUE(terminal.waitForFinished(60000));
    // The blank lines at both ends and the spaces after "make" are gone.
    EXPECT_EQ(terminal.readAllStandardOutput(), "$ make\nbuilt\n$");

    // "process" is refused as a kind, and the second call lacks its folder; both count as usage
    // errors.
    EXPECT_EQ(runProgram(peltoToolsProgram(), {"mention", "process", repo.path()}).exitCode, 2);
    EXPECT_EQ(runProgram(peltoToolsProgram(), {"mention", "diff"}).exitCode, 2);
}

}  // namespace
