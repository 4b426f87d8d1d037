/*
 * Checks the diffs, the longer texts made for a model and the committed file contents that the
 * client returns, along with the cutting of long texts. The repository tests build a small history
 * through f.repo, run the client's tasks with runTask and mostly compare just the added and
 * removed lines, so hashes and hunk positions do not matter. States follow one another within a
 * test, so an expectation depends on the commits, resets and checkouts before it. The cutting test
 * needs no repository and works on plain strings.
 */
#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "features/git/git_client_support.h"
#include "features/git/git_client_test_support.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

// The lines keep their order across files, so one list can check a diff of several files.
struct DiffsFixture : git_testing::GitClientFixture {
    // The changed lines of a diff ("+x", "-y"), without the file header.
    static QStringList changes(const QString &diff) {
        QStringList lines;
        for (const QString &line : diff.split(u'\n')) {
            // The file header lines "--- a/f" and "+++ b/f" begin with the same signs as changed
            // lines. Test content must therefore not start with "--" or "++", or its lines would
            // be left out too.
            if ((line.startsWith(u'+') || line.startsWith(u'-')) && !line.startsWith(QLatin1String("+++")) &&
                !line.startsWith(QLatin1String("---")))
                lines.append(line);
        }
        return lines;
    }
};

TEST(GitClientDiffs, FileDiffs) {
    DiffsFixture f;
    f.repo.write("both.txt", "one\n");
    f.repo.write("old.txt", "a\nb\nc\nd\ne\n");
    f.repo.commitAll("base");
    // Staged "two", then "three" only in the work tree.
    f.repo.write("both.txt", "two\n");
    // The index keeps "two" while the next write moves on, so commit, index and work tree hold
    // three different texts.
    f.repo.git({"add", "both.txt"});
    f.repo.write("both.txt", "three\n");
    f.repo.git({"mv", "old.txt", "new.txt"});
    // Four of the five lines stay the same, well above the half that git asks for by default
    // before it calls two files a rename.
    f.repo.write("new.txt", "a\nb\nc\nd\nE\n");
    f.repo.git({"add", "new.txt"});
    f.repo.write("untracked.txt", "fresh\n");
    const QString root = f.repo.path();

    // git exits with 1 when the sides of a no-index diff differ; that is no failure.
    const QString untracked = runTask(f.git.diff(root, f.file("untracked.txt"), true));
    EXPECT_TRUE(untracked.contains(QLatin1String("new file mode")));
    EXPECT_EQ(DiffsFixture::changes(untracked), QStringList{"+fresh"});

    // Both paths go to git, so the rename shows as one diff.
    const QString renamed = runTask(f.git.diff(root, f.file("new.txt"), true));
    EXPECT_TRUE(renamed.contains(QLatin1String("rename from old.txt\nrename to new.txt")));
    // Only the edited line counts as changed. Without the pairing, all five lines would appear as
    // added.
    EXPECT_EQ(DiffsFixture::changes(renamed), (QStringList{"-e", "+E"}));
    const QString stagedRename = runTask(f.git.stageDiff(root, f.file("new.txt"), true, GitDiffPart::staged));
    EXPECT_TRUE(stagedRename.contains(QLatin1String("rename from old.txt")));

    struct Case {
        const char *path;
        GitDiffPart part;
        QStringList changes;
    };
    // For both.txt the two parts meet at the staged text: the first ends at "two" and the second
    // starts there.
    const Case cases[] = {
        {"both.txt", GitDiffPart::staged, {"-one", "+two"}},
        {"both.txt", GitDiffPart::unstaged, {"-two", "+three"}},
        // Nothing staged: the unstaged part is the whole file.
        {"untracked.txt", GitDiffPart::unstaged, {"+fresh"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DiffsFixture::changes(runTask(f.git.stageDiff(root, f.file(c.path), true, c.part))), c.changes);
    }
    // This takes "two" out of the index, so the file no longer has a staged part and the unstaged
    // diff reaches back to the commit.
    f.repo.git({"reset", "--quiet", "both.txt"});
    EXPECT_EQ(DiffsFixture::changes(runTask(f.git.stageDiff(root, f.file("both.txt"), true, GitDiffPart::unstaged))),
              (QStringList{"-one", "+three"}));
}

TEST(GitClientDiffs, CommitDiffs) {
    DiffsFixture f;
    f.repo.write("a.txt", "first\n");
    f.repo.commitAll("root commit");
    f.repo.write("a.txt", "second\n");
    const QString second = f.repo.commitAll("second commit");
    const std::vector<GitCommit> commits = runTask(f.git.log(f.repo.path(), GitLogScope::head, 10));
    // The newest commit comes first, so index 1 is the root commit. The size is asserted because
    // both entries are read below.
    ASSERT_EQ(commits.size(), 2u);
    // With no old path set, just the one path goes to git.
    GitFileChange committedFile;
    committedFile.path = QStringLiteral("a.txt");

    // A root commit compares with the empty tree.
    const QString rootDiff = runTask(f.git.commitFileDiff(f.repo.path(), commits[1], committedFile));
    EXPECT_EQ(DiffsFixture::changes(rootDiff), QStringList{"+first"});
    const QString secondDiff = runTask(f.git.commitFileDiff(f.repo.path(), commits[0], committedFile));
    EXPECT_EQ(DiffsFixture::changes(secondDiff), (QStringList{"-first", "+second"}));

    const std::optional<QString> shown = runTask(f.git.commitDiff(f.repo.path(), QStringLiteral("HEAD")));
    ASSERT_TRUE(shown);
    // The text opens with the full hash, although the commit was asked for as HEAD.
    EXPECT_TRUE(shown->startsWith(QStringLiteral("commit ") + second + QStringLiteral("\nAuthor: ")));
    EXPECT_TRUE(shown->contains(QLatin1String("second commit")));
    // A tree, a missing name and something that would be an option all name no commit.
    const QString tree = QString::fromUtf8(f.repo.git({"rev-parse", "HEAD^{tree}"})).trimmed();
    // The tree does exist in the repository, so it is the demand for a commit that turns it down,
    // not a failed lookup.
    for (const QString &revision : {tree, QStringLiteral("no-such-branch"), QStringLiteral("--all")})
        EXPECT_EQ(runTask(f.git.commitDiff(f.repo.path(), revision)), std::nullopt) << revision.toStdString();
}

TEST(GitClientDiffs, ReviewTexts) {
    DiffsFixture f;
    const QString root = f.repo.path();
    // Without commits the work is compared with the empty tree; untracked files follow as added.
    f.repo.write("staged.txt", "kept\n");
    f.repo.git({"add", "staged.txt"});
    f.repo.write("z.txt", "last\n");
    const QString unborn = runTask(f.git.reviewDiff(root));
    // The tracked diff comes first and the untracked file after it.
    EXPECT_EQ(DiffsFixture::changes(unborn), (QStringList{"+kept", "+last"}));

    // Only untracked files: an empty diff part, a line break and the list of new files.
    f.repo.git({"rm", "--cached", "--quiet", "staged.txt"});
    // Removing staged.txt from the index alone leaves it on disk, so both files now count as new.
    // Their names appear, but not their content.
    EXPECT_EQ(runTask(f.git.summary(root)), QStringLiteral("\nNew files:\nstaged.txt\nz.txt"));

    f.repo.commitAll("base");
    // An orphan branch starts without a parent, so it shares no ancestor with main.
    f.repo.git({"checkout", "--quiet", "--orphan", "unrelated"});
    // The orphan branch takes over the filled index. Emptying it leaves other.txt as the only file
    // in the unrelated commit.
    f.repo.git({"rm", "-r", "--cached", "--quiet", "."});
    f.repo.write("other.txt", "other\n");
    f.repo.git({"add", "other.txt"});
    f.repo.git({"commit", "--quiet", "-m", "unrelated"});
    // staged.txt and z.txt still lie on disk as untracked files and would block a plain checkout,
    // hence the -f.
    f.repo.git({"checkout", "--quiet", "-f", "main"});
    // Without a common ancestor there is no start point, and the failure reaches the caller
    // instead of becoming an empty review.
    EXPECT_THROW(runTask(f.git.reviewDiff(root, QStringLiteral("unrelated"))), GitError);

    f.repo.git({"checkout", "--quiet", "-b", "feature"});
    f.repo.write("staged.txt", "changed\n");
    f.repo.commitAll("feature work");
    f.repo.write("z.txt", "uncommitted\n");
    // Committed and uncommitted work of the branch are reviewed together.
    EXPECT_EQ(DiffsFixture::changes(runTask(f.git.reviewDiff(root, QStringLiteral("main")))),
              (QStringList{"-kept", "+changed", "-last", "+uncommitted"}));
    // Sets the edit of z.txt aside, leaving only the committed work of the branch for the steps
    // below.
    f.repo.git({"stash", "--quiet"});
    EXPECT_EQ(runTask(f.git.commitsSince(root, QStringLiteral("main"))), QStringList{"feature work"});
    const QString request = runTask(f.git.mergeRequestChanges(root, QStringLiteral("main")));
    EXPECT_TRUE(request.startsWith(QStringLiteral("Commits:\n<commit>\nfeature work\n</commit>\n\ndiff --git")))
        << request.toStdString();
    // mergeDiff looks from the receiving side, so main has to be checked out before feature is
    // examined.
    f.repo.git({"checkout", "--quiet", "main"});
    const QString merge = runTask(f.git.mergeDiff(root, QStringLiteral("feature")));
    // The subject stands alone behind a dash here, where the merge request text has the whole
    // message in tags.
    EXPECT_TRUE(merge.startsWith(QStringLiteral("Commits:\n- feature work\n\ndiff --git"))) << merge.toStdString();
}

TEST(GitClientDiffs, CommittedText) {
    DiffsFixture f;
    f.repo.write("dir/committed.txt", "as committed\r\n");
    f.repo.commitAll("base");
    f.repo.write("dir/committed.txt", "edited\n");
    f.repo.write("dir/staged.txt", "as staged\n");
    f.repo.git({"add", "dir/staged.txt"});
    // The texts in the index and on disk now differ, so the result shows which of them was read.
    f.repo.write("dir/staged.txt", "edited\n");
    f.repo.write("dir/unknown.txt", "x\n");
    const QString dir = f.repo.path() + QStringLiteral("/dir/");
    // The carriage return survives: the text comes back as stored, with no change of line endings.
    EXPECT_EQ(runTask(f.git.committedText(dir + "committed.txt")), QStringLiteral("as committed\r\n"));
    EXPECT_EQ(runTask(f.git.committedText(dir + "staged.txt")), QStringLiteral("as staged\n"));
    EXPECT_EQ(runTask(f.git.committedText(dir + "unknown.txt")), std::nullopt);
    // Outside a repository, and in the next case in a folder that does not exist, the git call
    // fails; both end in nullopt and not in an exception.
    EXPECT_EQ(runTask(f.git.committedText(f.env.root() + QStringLiteral("/outside.txt"))), std::nullopt);
    EXPECT_EQ(runTask(f.git.committedText(f.env.root() + QStringLiteral("/missing/folder.txt"))), std::nullopt);
}

TEST(GitClientDiffs, CutForModel) {
    const QString marker = QStringLiteral("\n\u2026 (truncated)");
    // The length equals the limit, so nothing is cut and no mark is added. One more character
    // brings the mark, which itself comes on top of the 80000.
    const QString exact(80000, u'a');
    EXPECT_EQ(cutForModel(exact, kReviewDiffLimit), exact);
    EXPECT_EQ(cutForModel(exact + u'b', kReviewDiffLimit), exact + marker);
    // A pair across the limit is left out whole rather than halved.
    const QString pair = QStringLiteral("\U0001F600");
    // The character takes two UTF-16 units, here at indexes 79999 and 80000. A cut at 80000 would
    // keep just its first half, so the text ends at 79999.
    const QString across = QString(79999, u'a') + pair + QStringLiteral("tail");
    EXPECT_EQ(cutForModel(across, kReviewDiffLimit), QString(79999, u'a') + marker);
    // Here the pair fills indexes 79998 and 79999 and fits exactly, so only the "b" is dropped.
    const QString ending = QString(79998, u'a') + pair + u'b';
    EXPECT_EQ(cutForModel(ending, kReviewDiffLimit), QString(79998, u'a') + pair + marker);
}

}  // namespace
