// The git subcommands set beside git itself on the same files and repositories.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "program_run.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

namespace {

using pelto::tools_program::testing::peltoToolsProgram;
using pelto::tools_program::testing::Ran;
using pelto::tools_program::testing::runProgram;

// Relative names in `arguments`, such as old.txt, are looked up in `folder`, which becomes the
// program's working directory.
Ran peltoTools(const QStringList &arguments, const QString &folder) {
    return runProgram(peltoToolsProgram(), arguments, folder);
}

TEST(PeltoToolsGit, LineChangesPrintGitsZeroContextHunkHeaders) {
    testing_support::TestEnvironment env;
    env.writeFile("old.txt", "a\nb\nc\nd\ne\nf\ng\nh\n");
    env.writeFile("new.txt", "a\nB\nc\ne\nf\nf2\nf3\ng\n");
    const Ran ours = peltoTools({"line-changes", "old.txt", "new.txt"}, env.root());
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    // git diff --no-index exits with 1 when the files differ, so a non-zero status is the expected
    // outcome here.
    const QByteArray diff = testing_support::runGit(
        env.root(), {"diff", "--no-index", "-U0", "--diff-algorithm=myers", "old.txt", "new.txt"}, {}, true);
    QByteArray headers;
    // git may add the text of a nearby line after the second @@. The capture stops at that marker,
    // and the multiline option lets ^ match at every line of the diff.
    static const QRegularExpression header(QStringLiteral("^(@@ [^@]* @@)"), QRegularExpression::MultilineOption);
    for (auto it = header.globalMatch(QString::fromUtf8(diff)); it.hasNext();)
        headers += it.next().captured(1).toUtf8() + '\n';
    EXPECT_EQ(ours.out, headers);
    EXPECT_EQ(ours.out, "@@ -2 +2 @@\n@@ -4 +3,0 @@\n@@ -6,0 +6,2 @@\n@@ -8 +8,0 @@\n");
}

TEST(PeltoToolsGit, PartialPatchAndLogAgreeWithGit) {
    testing_support::TestEnvironment env;
    testing_support::GitTestRepository repo(env.root() + QStringLiteral("/repo"));
    repo.write("f.txt", "one\ntwo\nthree\n");
    repo.commitAll("first");
    // The second commit lives on side alone, so a log of HEAD gives two commits and a log of all
    // refs gives three.
    repo.git({"checkout", "--quiet", "-b", "side"});
    repo.write("f.txt", "one\n2\nthree\nfour\n");
    repo.commitAll("second");
    repo.git({"checkout", "--quiet", "main"});
    repo.write("f.txt", "one\nTWO\nthree\n");
    repo.commitAll("third");
    // Against the committed one, TWO, three, this edit adds a line at each end, so one hunk holds
    // two changes that can be picked separately.
    repo.write("f.txt", "zero\none\nTWO\nthree\nfour\n");
    env.writeFile("change.diff", repo.git({"diff"}));

    // Body lines: 0 the header, 1 "+zero", ..., 5 "+four".
    const Ran staging = peltoTools({"partial-patch", env.root() + "/change.diff", "5"}, repo.path());
    ASSERT_EQ(staging.exitCode, 0) << staging.err.toStdString();
    // The index still holds the three committed lines, so the patch must fit without "+zero".
    // --check changes nothing, and --recount makes git work out the hunk's line counts itself.
    repo.git({"apply", "--cached", "--check", "--recount", "-"}, staging.out);
    const Ran discarding = peltoTools({"partial-patch", env.root() + "/change.diff", "--reverse", "1"}, repo.path());
    ASSERT_EQ(discarding.exitCode, 0) << discarding.err.toStdString();
    // The working file already contains "+zero", so this patch is checked by undoing it there, not
    // by applying it to the index.
    repo.git({"apply", "-R", "--check", "--recount", "-"}, discarding.out);
    EXPECT_EQ(peltoTools({"partial-patch", env.root() + "/change.diff", "0"}, repo.path()).exitCode, 1);

    struct Case {
        QStringList ours;
        QStringList git;
    };
    // IRD is found in "third" only when case is ignored, which is why git gets -i.
    const Case cases[] = {
        {{}, {"HEAD"}},
        {{"--all"}, {"--branches", "--remotes", "--tags", "HEAD"}},
        {{"--path", "f.txt"}, {"--follow", "HEAD", "--", "f.txt"}},
        {{"--all", "--search", "IRD"},
         {"-i", "--fixed-strings", "--grep=IRD", "--branches", "--remotes", "--tags", "HEAD"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ours.join(u' ').toStdString());
        const Ran ours = peltoTools(QStringList{"git-log", repo.path()} + c.ours, env.root());
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        QStringList gitArguments{"log", "--date-order", "--format=%H"};
        QByteArray expected = repo.git(gitArguments + c.git);
        // Whole outputs are compared, so the order of the commits must agree as well as their set.
        EXPECT_EQ(ours.out, expected);
        EXPECT_FALSE(expected.isEmpty());
    }
}

}  // namespace
