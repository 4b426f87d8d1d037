/*
 * Drives the client's staging, discarding, committing, undoing and stashing against real
 * repositories and compares the result with what plain git then reports. Each test builds its own
 * fixture, prepares files and history through f.repo, runs the calls on f.git to their end with
 * runTask, and reads back the status, the index copy, the log or the file on disk. The per-file
 * operations take the change entry that f.file supplies for a path. Within a test the steps share
 * one repository, so later expectations rest on the state that earlier steps left.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "features/git/git_client_test_support.h"
#include "shared/core/file_name_text.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

struct ChangesFixture : git_testing::GitClientFixture {
    // "XY path" lines of `git status --porcelain`, for comparing whole states.
    QByteArray porcelain() const { return repo.git({"status", "--porcelain", "--untracked-files=all"}); }
};

// Names with pattern characters: read as patterns, "[ab].txt" would also stand for a.txt, and
// discarding "o?her.txt" would delete other.txt.
TEST(GitClientChanges, FileOperationsTakeNamesLiterally) {
    ChangesFixture f;
    f.repo.write("[ab].txt", "committed\n");
    f.repo.write("a.txt", "committed\n");
    f.repo.commitAll("base");
    f.repo.write("[ab].txt", "changed\n");
    f.repo.write("a.txt", "changed too\n");
    f.repo.write("o?her.txt", "new\n");
    f.repo.write("other.txt", "new too\n");
    // These three lines must survive every step on "[ab].txt". Porcelain lists tracked changes
    // before untracked files and "[" sorts before "a", so the line of the file under test can
    // simply be put in front.
    const QByteArray untouched = " M a.txt\n?? o?her.txt\n?? other.txt\n";

    runTask(f.git.stageFile(f.repo.path(), f.file("[ab].txt")));
    EXPECT_EQ(f.porcelain(), "M  [ab].txt\n" + untouched);
    // The last argument says that the repository has a commit to reset to; the test without
    // commits passes false.
    runTask(f.git.unstageFile(f.repo.path(), f.file("[ab].txt"), true));
    EXPECT_EQ(f.porcelain(), " M [ab].txt\n" + untouched);
    runTask(f.git.discard(f.repo.path(), f.file("[ab].txt")));
    EXPECT_EQ(f.porcelain(), untouched);
    runTask(f.git.discard(f.repo.path(), f.file("o?her.txt")));
    EXPECT_EQ(f.porcelain(), " M a.txt\n?? other.txt\n");
    // The status would read " M a.txt" for any changed text, so the content is compared as well.
    EXPECT_EQ(f.repo.read("a.txt"), "changed too\n");
}

TEST(GitClientChanges, UnstagingARenameUnstagesBothSides) {
    ChangesFixture f;
    f.repo.write("old.txt", "x\n");
    f.repo.commitAll("base");
    f.repo.git({"mv", "old.txt", "new.txt"});
    // After the move the index holds two changes, old.txt removed and new.txt added. Resetting
    // new.txt alone would leave the removal staged as "D  old.txt".
    runTask(f.git.unstageFile(f.repo.path(), f.file("new.txt"), true));
    EXPECT_EQ(f.porcelain(), " D old.txt\n?? new.txt\n");
}

TEST(GitClientChanges, UnstagingWithoutCommitsLeavesFilesUntracked) {
    ChangesFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.write("dir/b.txt", "b\n");
    f.repo.git({"add", "--all"});
    // Without a commit there is no HEAD to reset the index to, so unstaging has to drop the
    // entries while the files stay on disk.
    runTask(f.git.stageAll(f.repo.path(), false, GitStaging::unstage));
    EXPECT_EQ(f.porcelain(), "?? a.txt\n?? dir/b.txt\n");
    runTask(f.git.stageAll(f.repo.path(), false, GitStaging::stage));
    EXPECT_EQ(f.porcelain(), "A  a.txt\nA  dir/b.txt\n");
    runTask(f.git.unstageFile(f.repo.path(), f.file("a.txt"), false));
    // Untracked files come after tracked ones in the output, so a.txt now follows dir/b.txt.
    EXPECT_EQ(f.porcelain(), "A  dir/b.txt\n?? a.txt\n");
}

TEST(GitClientChanges, DiscardByStatus) {
    ChangesFixture f;
    f.repo.write("modified.txt", "m\n");
    f.repo.write("deleted.txt", "d\n");
    f.repo.write("renamed.txt", "r\n");
    f.repo.commitAll("base");
    f.repo.write("modified.txt", "changed\n");
    // This removes the file from both the index and the disk, so discarding must restore it in
    // both places.
    f.repo.git({"rm", "--quiet", "deleted.txt"});
    f.repo.git({"mv", "renamed.txt", "moved.txt"});
    f.repo.write("added.txt", "a\n");
    f.repo.git({"add", "added.txt"});
    f.repo.write("untracked.txt", "u\n");
    f.repo.write("\xff-untracked", "u\n");

    // The entry is fetched anew for each path, after the discards before it have changed the
    // repository.
    for (const char *path : {"modified.txt", "deleted.txt", "moved.txt", "added.txt", "untracked.txt"})
        runTask(f.git.discard(f.repo.path(), f.file(QString::fromUtf8(path))));
    // The byte 0xff is not valid UTF-8, and QString::fromUtf8 would replace it with a character
    // that no longer names this file. fileNameText gives a text that still leads back to it.
    runTask(f.git.discard(f.repo.path(), f.file(fileNameText("\xff-untracked"))));
    EXPECT_EQ(f.porcelain(), "");
    EXPECT_EQ(f.repo.read("modified.txt"), "m\n");
    // Discarding a rename has two halves: moved.txt disappears and renamed.txt returns with its
    // committed text.
    EXPECT_EQ(f.repo.read("renamed.txt"), "r\n");
    EXPECT_FALSE(f.repo.exists("moved.txt"));
    EXPECT_FALSE(f.repo.exists("added.txt"));
    EXPECT_FALSE(f.repo.exists("untracked.txt"));
    EXPECT_FALSE(f.repo.exists("\xff-untracked"));
}

TEST(GitClientChanges, DiscardAllWithAndWithoutCommits) {
    ChangesFixture f;
    f.repo.write("new.txt", "n\n");
    f.repo.git({"add", "new.txt"});
    f.repo.write("dir/loose.txt", "l\n");
    // With no commit there is no older text to go back to, so the staged file and the untracked
    // one are both removed.
    runTask(f.git.discardAll(f.repo.path()));
    EXPECT_EQ(f.porcelain(), "");
    f.repo.write("f.txt", "1\n");
    f.repo.commitAll("one");
    f.repo.write("f.txt", "2\n");
    f.repo.write("dir/loose.txt", "l\n");
    // Now a commit exists: f.txt goes back from "2" to "1", while the untracked file is deleted as
    // before.
    runTask(f.git.discardAll(f.repo.path()));
    EXPECT_EQ(f.porcelain(), "");
    EXPECT_EQ(f.repo.read("f.txt"), "1\n");
}

TEST(GitClientChanges, ApplyPickedLinesToIndexAndWorkTree) {
    ChangesFixture f;
    f.repo.write("f.txt", "a\nb\nc\nd\n");
    f.repo.commitAll("base");
    f.repo.write("f.txt", "a\nB\nc\nD\n");
    // Both edits are close enough to share one hunk, so a single numbering covers them. The text
    // is kept because the discard below uses it again.
    const QString diff = QString::fromUtf8(f.repo.git({"diff", "f.txt"}));
    // Body: 0 "@@", 1 " a", 2 "-b", 3 "+B", 4 " c", 5 "-d", 6 "+D".
    runTask(f.git.applyLines(f.repo.path(), diff, {2, 3}, GitLineAction::stage));
    // ":f.txt" names the index copy. Only b became B there; the change to D stays in the work
    // tree.
    EXPECT_EQ(f.repo.git({"show", ":f.txt"}), "a\nB\nc\nd\n");

    // Line numbers count within the diff that is passed along, so unstaging needs the cached diff.
    // There b to B is the only change and again sits at 2 and 3.
    const QString staged = QString::fromUtf8(f.repo.git({"diff", "--cached", "f.txt"}));
    runTask(f.git.applyLines(f.repo.path(), staged, {2, 3}, GitLineAction::unstage));
    EXPECT_EQ(f.repo.git({"show", ":f.txt"}), "a\nb\nc\nd\n");

    // The index equals the commit again, so the first diff still fits the work tree. Taking back 5
    // and 6 turns D into d and leaves B alone.
    runTask(f.git.applyLines(f.repo.path(), diff, {5, 6}, GitLineAction::discard));
    EXPECT_EQ(f.repo.read("f.txt"), "a\nB\nc\nd\n");

    // Nothing picked that changes anything: no git command, nothing changes (an invalid folder
    // would fail any command).
    runTask(f.git.applyLines(f.env.root() + QStringLiteral("/missing"), diff, {0, 1}, GitLineAction::stage));
}

TEST(GitClientChanges, CommitAllRefusesWhileConflictMarkersRemain) {
    ChangesFixture f;
    f.repo.write("shared.txt", "base\n");
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "feature"});
    f.repo.write("shared.txt", "feature\n");
    f.repo.commitAll("feature");
    f.repo.git({"switch", "--quiet", "main"});
    f.repo.write("shared.txt", "main\n");
    f.repo.commitAll("main");
    // A merge that stops on a conflict exits with a failure code, which the last argument lets
    // pass.
    testing_support::runGit(f.repo.path(), {"merge", "feature"}, {}, true);

    try {
        runTask(f.git.commitAll(f.repo.path(), "merge"));
        FAIL() << "the commit went through";
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Resolve the conflicts in shared.txt first."));
    }
    // Markers without their space, or inside a line, and bytes that are not UTF-8, do not count.
    f.repo.write("shared.txt", "resolved \xff\n<<<<<<<\nnot at start >>>>>>> x\n");
    // The index still lists shared.txt as unmerged here, so it is the text on disk that decides
    // whether the commit may go ahead.
    runTask(f.git.commitAll(f.repo.path(), "merge"));
    EXPECT_EQ(f.porcelain(), "");
    EXPECT_EQ(f.repo.git({"log", "-1", "--format=%s"}), "merge\n");
}

TEST(GitClientChanges, ConflictMarkersInAFileThatIsNotUtf8StillCount) {
    ChangesFixture f;
    f.repo.write("shared.txt", "base\n");
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "feature"});
    f.repo.write("shared.txt", "feature\n");
    f.repo.commitAll("feature");
    f.repo.git({"switch", "--quiet", "main"});
    f.repo.write("shared.txt", "main\n");
    f.repo.commitAll("main");
    testing_support::runGit(f.repo.path(), {"merge", "feature"}, {}, true);
    // The byte 0xe9 before a line break is invalid UTF-8, yet the next line starts with a full
    // marker and its space. One such line is enough to refuse.
    f.repo.write("shared.txt", "caf\xe9\n>>>>>>> feature\n");
    EXPECT_THROW(runTask(f.git.commitAll(f.repo.path(), "merge")), GitError);
}

TEST(GitClientChanges, MessagesReachGitUnchanged) {
    ChangesFixture f;
    f.repo.write("f.txt", "1\n");
    // The leading dash could pass for an option, and a shell would alter the quotes, $HOME and the
    // backticks. The blank line separates subject and body.
    const QString message = QStringLiteral("-dash \"quotes\" 'single'\n\nbody $HOME `x`");
    runTask(f.git.commitAll(f.repo.path(), message));
    EXPECT_EQ(QString::fromUtf8(f.repo.git({"log", "-1", "--format=%B"})).trimmed(), message);
    f.repo.write("f.txt", "2\n");
    f.repo.git({"add", "f.txt"});
    runTask(f.git.commitStaged(f.repo.path(), QStringLiteral("second")));
    // The newest message comes first, and the older one keeps its body.
    EXPECT_EQ(runTask(f.git.recentCommitMessages(f.repo.path())), QStringList({"second", message}));
}

TEST(GitClientChanges, OnlyTheUsersCommitsAndPushesRunTheRepositorysHooks) {
    ChangesFixture f;
    const QString log = f.env.root() + QStringLiteral("/hooks.log");
    for (const char *hook : {"pre-commit", "post-commit", "post-checkout", "pre-push"}) {
        const QByteArray relative = QByteArray(".git/hooks/") + hook;
        f.repo.write(relative, "#!/bin/sh\necho " + QByteArray(hook) + " >> '" + log.toUtf8() + "'\n");
        // git skips a hook file that is not executable.
        QFile::setPermissions(f.repo.path() + u'/' + QString::fromLatin1(relative),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    GitTestRepository remote(f.env.root() + QStringLiteral("/remote"), QStringLiteral("main"), true);
    f.repo.git({"remote", "add", "origin", remote.path()});
    f.repo.write("f.txt", "1\n");
    runTask(f.git.commitAll(f.repo.path(), QStringLiteral("one")));
    // Plain git would run post-checkout here; its absence from the log shows that the client's
    // switch leaves hooks out.
    runTask(f.git.switchBranch(f.repo.path(), QStringLiteral("side"), GitSwitch::create));
    runTask(f.git.pushBranch(f.repo.path(), QStringLiteral("origin"), QStringLiteral("side")));
    QFile ran(log);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), "pre-commit\npost-commit\npre-push\n");
}

TEST(GitClientChanges, UndoTheOnlyCommitLeavesEverythingStaged) {
    ChangesFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.commitAll("first");
    f.repo.write("b.txt", "b\n");
    f.repo.commitAll("second");
    runTask(f.git.undoLastCommit(f.repo.path()));
    EXPECT_EQ(f.porcelain(), "A  b.txt\n");
    // The commit left now has no parent, so undoing it takes the branch back to having no commit
    // at all, with both files still staged.
    runTask(f.git.undoLastCommit(f.repo.path()));
    EXPECT_FALSE(runTask(f.git.hasHead(f.repo.path())));
    EXPECT_EQ(f.porcelain(), "A  a.txt\nA  b.txt\n");
    // git log fails on a branch without commits; the client reports an empty list instead.
    EXPECT_EQ(runTask(f.git.recentCommitMessages(f.repo.path())), QStringList());
}

TEST(GitClientChanges, StashPushApplyPopAndDrop) {
    ChangesFixture f;
    f.repo.write("f.txt", "1\n");
    f.repo.commitAll("base");
    f.repo.write("f.txt", "2\n");
    f.repo.write("new.txt", "untracked too\n");
    runTask(f.git.stash(f.repo.path()));
    EXPECT_EQ(f.porcelain(), "");
    runTask(f.git.applyStash(f.repo.path(), QStringLiteral("stash@{0}"), GitStashKeep::keep));
    EXPECT_EQ(f.status().stashCount, 1);
    EXPECT_EQ(f.repo.read("new.txt"), "untracked too\n");
    // The applied changes have to go first, since git refuses to restore an untracked new.txt over
    // one that already exists.
    runTask(f.git.discardAll(f.repo.path()));
    runTask(f.git.popStash(f.repo.path()));
    EXPECT_EQ(f.status().stashCount, 0);
    EXPECT_EQ(f.repo.read("f.txt"), "2\n");
    runTask(f.git.stash(f.repo.path()));
    runTask(f.git.dropStash(f.repo.path(), QStringLiteral("stash@{0}")));
    EXPECT_EQ(f.status().stashCount, 0);
}

TEST(GitClientChanges, MissingIdentityIsRecognisedAndSetIdentityWritesTheGlobalConfig) {
    ChangesFixture f;
    f.repo.git({"config", "--unset", "user.name"});
    f.repo.git({"config", "--unset", "user.email"});
    // Without this git may make up an identity from the machine's user and host names.
    f.repo.git({"config", "user.useConfigOnly", "true"});
    f.repo.write("f.txt", "1\n");
    try {
        runTask(f.git.commitAll(f.repo.path(), "first"));
        FAIL() << "committed without an identity";
    } catch (const GitError &error) {
        EXPECT_TRUE(error.isMissingIdentity()) << error.message().toStdString();
    }
    // A name that starts with a dash must reach git as a value, not as an option.
    runTask(f.git.setIdentity(f.repo.path(), QStringLiteral("-Dash Person"), QStringLiteral("dash@example.com")));
    EXPECT_EQ(testing_support::runGit(f.env.home(), {"config", "--global", "user.name"}), "-Dash Person\n");
    // Reading an unset key makes git exit with a failure code, so this call tolerates one; the
    // empty output shows that the repository's own config was not written.
    EXPECT_EQ(testing_support::runGit(f.repo.path(), {"config", "--local", "user.name"}, {}, true), "");
    runTask(f.git.commitAll(f.repo.path(), "first"));
}

}  // namespace
