/*
 * Checks the git status records against temporary repositories made with real git, and the pieces
 * behind them directly. The repository tests go through StatusFixture: they change files or
 * history with git commands, read the status afresh and compare its fields. The later tests skip
 * the client and call the line cache, the line counters and the getters of a hand-filled
 * GitStatus. The shared untrackedLineCache() outlives single status reads, so one test depends on
 * the order of its writes and reads.
 */
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "features/git/git_client.h"
#include "features/git/untracked_lines.h"
#include "shared/core/stoppable_worker.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

// The member order matters: repo's initializer uses env.root(), so env must be declared, and thus
// constructed, before it. Destruction runs the other way, with the environment going last.
struct StatusFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};

    // A missing status fails the test but yields an empty record, so the caller goes on without
    // touching an empty optional.
    GitStatus read() const {
        const std::optional<GitStatus> status = runTask(git.status(repo.path()));
        EXPECT_TRUE(status);
        return status.value_or(GitStatus{});
    }
    // The pointer leads into `status.files` and lasts only as long as that status. Passing
    // f.read() directly works because the temporary lives until the end of the full expression;
    // keeping the pointer past it would not.
    const GitFileChange *file(const GitStatus &status, const QString &path) const {
        for (const GitFileChange &each : status.files) {
            if (each.path == path)
                return &each;
        }
        ADD_FAILURE() << path.toStdString() << " is not in the status";
        return nullptr;
    }
};

TEST(GitClientStatus, NoStatusOutsideARepository) {
    testing_support::TestEnvironment env;
    const GitClient git;
    EXPECT_EQ(runTask(git.status(env.root() + QStringLiteral("/missing"))), std::nullopt);
    // The root folder exists but is no repository, a different case from the missing folder above.
    EXPECT_EQ(runTask(git.status(env.root())), std::nullopt);
}

TEST(GitClientStatus, RemotesUpstreamAheadBehindAndStashes) {
    StatusFixture f;
    const GitTestRepository origin(f.env.root() + QStringLiteral("/origin.git"), QStringLiteral("main"), true);
    f.repo.write("f.txt", "1\n");
    f.repo.commitAll("one");
    f.repo.git({"remote", "add", "backup", origin.path()});
    f.repo.git({"remote", "add", "origin", origin.path()});
    f.repo.git({"push", "--quiet", "--set-upstream", "origin", "main"});
    // Two commits after the push, with nothing new on the other side, make the expected 2 ahead
    // and 0 behind.
    f.repo.commitAll("two");
    f.repo.commitAll("three");
    // The stash takes this edit back out of the working tree, which is why one stash is counted
    // while the file list is empty.
    f.repo.write("f.txt", "stashed\n");
    f.repo.git({"stash", "--quiet"});

    const GitStatus status = f.read();
    EXPECT_EQ(status.remotes, QStringList({"backup", "origin"}));
    EXPECT_EQ(status.upstream, "origin/main");
    EXPECT_EQ(status.ahead, 2);
    EXPECT_EQ(status.behind, 0);
    EXPECT_EQ(status.stashCount, 1);
    EXPECT_TRUE(status.files.empty());
    EXPECT_TRUE(status.canPush());
}

TEST(GitClientStatus, CommentOnlyMergeMessageReadsMerge) {
    StatusFixture f;
    f.repo.write("shared.txt", "base\n");
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "side"});
    f.repo.write("side.txt", "s\n");
    f.repo.commitAll("side");
    f.repo.git({"switch", "--quiet", "main"});
    // Without --no-ff git would only fast-forward, as main has not moved since side was created,
    // and no merge would be in progress. --no-commit stops before the commit, so the merge message
    // file stays in place.
    f.repo.git({"merge", "--no-commit", "--no-ff", "side"});
    const QString gitFolder = f.repo.path() + QStringLiteral("/.git");
    QFile message(gitFolder + QStringLiteral("/MERGE_MSG"));
    // Truncating replaces the message git prepared; closing the file flushes the new text before
    // the status is read.
    ASSERT_TRUE(message.open(QIODevice::WriteOnly | QIODevice::Truncate));
    message.write("# only a comment\n\n");
    message.close();
    // Once the comment and the blank line are dropped no text is left, so the fixed word stands
    // in.
    EXPECT_EQ(f.read().mergeMessage, "Merge");
}

TEST(GitClientStatus, RebaseOfADetachedHeadHasNoBranch) {
    StatusFixture f;
    f.repo.write("f.txt", "base\n");
    f.repo.commitAll("base");
    f.repo.git({"switch", "--quiet", "-c", "other"});
    f.repo.write("f.txt", "other\n");
    f.repo.commitAll("other");
    f.repo.git({"switch", "--quiet", "main"});
    f.repo.write("f.txt", "main\n");
    const QString mainTip = f.repo.commitAll("main");
    // Starting from the commit instead of main leaves the rebase without a branch name to report.
    f.repo.git({"switch", "--quiet", "--detach", mainTip});
    // Both sides changed the only line of f.txt from base, so the rebase stops on a conflict and
    // is still in progress when the status is read.
    testing_support::runGit(f.repo.path(), {"rebase", "other"}, {}, true);
    const GitStatus status = f.read();
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(status.rebase);
    EXPECT_EQ(status.rebase->branch, std::nullopt);
}

TEST(GitClientStatus, UntrackedCountsAreReusedWhileSizeAndTimeStay) {
    StatusFixture f;
    f.repo.write("notes.txt", "a\nb\n");
    EXPECT_EQ(f.file(f.read(), "notes.txt")->additions, 2);

    // Same size, same time: the remembered count stands (the file is not read again).
    const QByteArray path = (f.repo.path() + QStringLiteral("/notes.txt")).toUtf8();
    struct stat before {};
    ::stat(path.constData(), &before);
    // Four bytes as before, but one line instead of two: a fresh count would give 1, so a result
    // of 2 proves the reuse.
    f.repo.write("notes.txt", "a b\n");
    // Writing moved the modification time, so the old one is put back with its nanoseconds;
    // otherwise the record would no longer match.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
    EXPECT_EQ(f.file(f.read(), "notes.txt")->additions, 2);

    // A new size is counted again.
    f.repo.write("notes.txt", "a\nb\nc\n");
    // Six bytes instead of four no longer match the remembered size, whatever the time says.
    EXPECT_EQ(f.file(f.read(), "notes.txt")->additions, 3);

    // Without untracked files the repository is forgotten.
    f.repo.commitAll("track it");
    // This read finds no untracked file and drops the repository's entry. The read in the next
    // line supplies the root that serves as the cache key.
    f.read();
    EXPECT_FALSE(untrackedLineCache().contains(f.read().root));
}

TEST(UntrackedLineCache, KeepsTheEightRootsReadLast) {
    UntrackedLineCache cache;
    for (int i = 0; i < 9; ++i)
        cache.put(QString::number(i), {{QStringLiteral("f"), UntrackedLineRecord{1, 0, 0}}});
    // Nine roots, 0 to 8, went into eight places, so the oldest fell out.
    EXPECT_FALSE(cache.contains("0"));
    EXPECT_TRUE(cache.contains("1"));
    // Reading a root makes it the newest again.
    cache.put("1", cache.take("1"));
    // The order is now 2 to 8, then 1, so a further root pushes out 2 and not 1.
    cache.put("9", {});
    EXPECT_TRUE(cache.contains("1"));
    EXPECT_FALSE(cache.contains("2"));
    EXPECT_TRUE(cache.take("absent").isEmpty());
}

TEST(CountFileLines, CountsLineFeedsAndALastUnendedLine) {
    testing_support::TestEnvironment env;
    // An empty file has 0 lines, and text after the last line feed counts as one more line. A
    // carriage return adds nothing. Content with a NUL byte gives no count at all; its length of 9
    // is passed explicitly because the literal would otherwise end at the NUL.
    const struct {
        QByteArray content;
        std::optional<qint64> lines;
    } cases[] = {
        {"", 0},
        {"one", 1},
        {"one\ntwo", 2},
        {"one\ntwo\n", 2},
        {"\n\n", 2},
        {"carriage\r\nreturns\r\n", 2},
        {QByteArray("zero\0byte", 9), std::nullopt},
    };
    for (const auto &c : cases) {
        // Each round overwrites the same file, so the counter must read the present content.
        const QString file = env.writeFile(QStringLiteral("f"), c.content);
        EXPECT_EQ(countFileLines(file), c.lines) << c.content.toStdString();
    }
    EXPECT_EQ(countFileLines(env.root() + QStringLiteral("/missing")), std::nullopt);
    EXPECT_EQ(countFileLines(env.root()), std::nullopt);  // a folder
}

TEST(CountUntrackedLines, StopsWhenAsked) {
    testing_support::TestEnvironment env;
    env.writeFile(QStringLiteral("a"), "1\n");
    StopToken stop;
    // The stop comes before the call, so not even the first file is counted.
    stop.requestStop();
    EXPECT_TRUE(countUntrackedLines(env.root(), {QStringLiteral("a")}, {}, stop).isEmpty());
    // The same file with a fresh token is counted, which shows that the empty result above came
    // from the stop.
    EXPECT_EQ(countUntrackedLines(env.root(), {QStringLiteral("a")}, {}, StopToken()).value("a").lines, 1);
}

TEST(GitStatusRecord, Getters) {
    GitStatus status;
    status.files = {
        GitFileChange{"a", GitFileStatus::modified, std::nullopt, 3, 1, true, false, "M."},
        GitFileChange{"b", GitFileStatus::conflicted, std::nullopt, std::nullopt, std::nullopt, false, true, "UU"},
        GitFileChange{"c", GitFileStatus::untracked, std::nullopt, 5, 0, false, true, "??"},
    };
    // 3 from a and 5 from c; the conflicted b has no counts and adds nothing.
    EXPECT_EQ(status.additions(), 8);
    EXPECT_EQ(status.deletions(), 1);
    // Guards the index in the next line.
    ASSERT_EQ(status.conflicts().size(), 1u);
    EXPECT_EQ(status.conflicts()[0].path, "b");
    EXPECT_TRUE(status.hasStaged());

    // Pushing needs a remote, a branch and a commit. Without an upstream that is enough, even at 0
    // ahead; with an upstream at least one commit must be ahead.
    const struct {
        QStringList remotes;
        std::optional<QString> branch;
        bool hasHead;
        std::optional<QString> upstream;
        qint64 ahead;
        bool canPush;
    } cases[] = {
        {{"origin"}, "main", true, std::nullopt, 0, true},        {{"origin"}, "main", true, "origin/main", 0, false},
        {{"origin"}, "main", true, "origin/main", 1, true},       {{}, "main", true, std::nullopt, 0, false},
        {{"origin"}, std::nullopt, true, std::nullopt, 0, false}, {{"origin"}, "main", false, std::nullopt, 0, false},
    };
    for (const auto &c : cases) {
        // A new record per case keeps values of the previous one from leaking in.
        GitStatus s;
        s.remotes = c.remotes;
        s.branch = c.branch;
        s.hasHead = c.hasHead;
        s.upstream = c.upstream;
        s.ahead = c.ahead;
        EXPECT_EQ(s.canPush(), c.canPush);
    }
}

}  // namespace
