/*
 * Runs GitClient's history reads (log, search, commit details, refs and blame) against real
 * repositories made for the purpose and checks both the answers and, in places, how many `git log`
 * commands they cost. A shared fixture supplies a client whose git commands write a trace, and a
 * repository in which each test first builds its commits. The client's coroutines are driven to
 * their end by `runTask`, so the tests read as plain sequential code. Counting empties the trace,
 * so a test that checks a count first clears what its earlier calls left there.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "features/git/git_client.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

// Every git command the client runs is traced to a file, to see which commands ran.
struct HistoryFixture {
    // Members are initialised in the order they are declared, so this must stay first: `trace` and
    // `repo` build their paths from its root.
    testing_support::TestEnvironment env;
    QString trace = env.root() + QStringLiteral("/trace.txt");
    // The lambda holds its own copy of the trace path instead of reaching back into the fixture.
    GitClient git{QStringLiteral("git"), [trace = trace]() -> QCoro::Task<std::optional<GitEnvironment>> {
                      co_return GitEnvironment{{QStringLiteral("GIT_TRACE"), trace}};
                  }};
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};

    // `--allow-empty` lets a test build history without touching files. `extra` goes after the
    // message, so it can carry further options such as an author. The answer is the new commit's
    // hash.
    QString commit(const QString &message, const QStringList &extra = {}) const {
        repo.git(QStringList{"commit", "--quiet", "--allow-empty", "-m", message} + extra);
        return repo.head();
    }
    // How many `git log` commands ran since the last call.
    int logsRun() {
        // Removing the file after reading is what makes the count start again from zero. A missing
        // file means that no command has been traced since, and gives 0.
        QFile file(trace);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QFile::remove(trace);
        return int(text.count("built-in: git log"));
    }
    // Keeps the order of the commits, so comparing the lists also checks the order of a log.
    static QStringList subjects(const std::vector<GitCommit> &commits) {
        QStringList out;
        for (const GitCommit &commit : commits)
            out.append(commit.subject);
        return out;
    }
};

TEST(GitClientHistory, LogOfARepositoryWithOnlyRemoteBranches) {
    HistoryFixture f;
    // The commit is made in a second repository and fetched, so the first one knows it through
    // `origin/main` while its own HEAD has no commit yet.
    GitTestRepository upstream{f.env.root() + QStringLiteral("/upstream")};
    upstream.write("a.txt", "a\n");
    upstream.commitAll("upstream work");
    f.repo.git({"remote", "add", "origin", upstream.path()});
    f.repo.git({"fetch", "--quiet", "origin"});
    f.logsRun();

    const std::vector<GitCommit> all = runTask(f.git.log(f.repo.path(), GitLogScope::allRefs, 100));
    EXPECT_EQ(HistoryFixture::subjects(all), QStringList{"upstream work"});
    // Stops the test here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(all.size(), 1u);
    ASSERT_FALSE(all[0].refs.empty());
    EXPECT_EQ(all[0].refs[0].name, QStringLiteral("origin/main"));
    // This check also clears the trace, so the count of 0 at the end covers just the two calls
    // between them.
    EXPECT_EQ(f.logsRun(), 1);
    EXPECT_TRUE(runTask(f.git.log(f.repo.path(), GitLogScope::head, 100)).empty());
    // The query would match "upstream work", yet an empty answer without a log run is expected,
    // even with all refs in scope, while HEAD has no commit.
    EXPECT_TRUE(runTask(f.git.searchLog(f.repo.path(), QStringLiteral("work"), GitLogScope::allRefs)).empty());
    EXPECT_EQ(f.logsRun(), 0);
}

TEST(GitClientHistory, FileLogFollowsRenames) {
    HistoryFixture f;
    f.repo.write("old.txt", "one\ntwo\nthree\nfour\n");
    f.repo.commitAll("add");
    f.repo.git({"mv", "old.txt", "new.txt"});
    f.repo.commitAll("rename");
    f.repo.write("new.txt", "one\ntwo\nthree\nfour\nfive\n");
    f.repo.commitAll("grow");
    f.repo.write("other.txt", "x\n");
    f.repo.commitAll("elsewhere");
    // "add" touched the file under its old name, so it appears just when the log follows the
    // rename. "elsewhere" changes another file and must stay out.
    for (const GitLogScope scope : {GitLogScope::head, GitLogScope::allRefs}) {
        EXPECT_EQ(HistoryFixture::subjects(runTask(f.git.log(f.repo.path(), scope, 100, QStringLiteral("new.txt")))),
                  (QStringList{"grow", "rename", "add"}));
    }
    // Without a file the limit counts from the newest commit: 2 of the 4 commits leaves
    // "elsewhere" and "grow".
    EXPECT_EQ(HistoryFixture::subjects(runTask(f.git.log(f.repo.path(), GitLogScope::head, 2))),
              (QStringList{"elsewhere", "grow"}));
}

TEST(GitClientHistory, Search) {
    HistoryFixture f;
    f.commit(QStringLiteral("Fix the parser"));
    f.commit(QStringLiteral("a.b in a name"));
    f.commit(QStringLiteral("axb is not it"));
    const QString tagged = f.commit(QStringLiteral("cafe opens"), {"--author=Cafe Person <cafe@example.com>"});
    // "cafe" is now a tag, a word in a message and part of an author's name, and its four letters
    // are also hex digits, so one commit can be found in several ways at once.
    f.repo.git({"tag", "cafe", tagged});
    f.commit(QStringLiteral("fixed the fix"));
    const QString root = f.repo.path();

    // `logs` is the number of `git log` runs a query may cost: two for plain text, three when it
    // could also be a hash, none when it is empty.
    struct Case {
        const char *query;
        QStringList subjects;
        int logs;
    };
    // The first rows pin down the matching: "FIX" ignores case, "  fix  " is trimmed, and the dot
    // in "a.b" is a plain character, so "axb is not it" stays out.
    const Case cases[] = {
        {"FIX", {"fixed the fix", "Fix the parser"}, 2},
        {"  fix  ", {"fixed the fix", "Fix the parser"}, 2},
        {"a.b", {"a.b in a name"}, 2},
        // Found by the tag name, in the message and as the author, listed once.
        {"cafe", {"cafe opens"}, 3},
        // Too short for a hash: no lookup.
        {"caf", {"cafe opens"}, 2},
        // A full hash naming no commit adds nothing and does not fail.
        {"0123456789abcdef0123456789abcdef01234567", {}, 3},
        {"", {}, 0},
    };
    f.logsRun();
    for (const Case &c : cases) {
        // Adds the query to failure messages, since all the cases share the same checks.
        SCOPED_TRACE(c.query);
        const std::vector<GitCommit> found =
            runTask(f.git.searchLog(root, QString::fromUtf8(c.query), GitLogScope::head));
        QStringList subjects = HistoryFixture::subjects(found);
        // Commits made within one second have no order by time.
        std::sort(subjects.begin(), subjects.end());
        QStringList expected = c.subjects;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(subjects, expected);
        EXPECT_EQ(f.logsRun(), c.logs);
    }
    // Twelve characters of a hash are enough to find its commit, although no message contains
    // them.
    const std::vector<GitCommit> byHash = runTask(f.git.searchLog(root, tagged.left(12), GitLogScope::head));
    ASSERT_EQ(byHash.size(), 1u);
    EXPECT_EQ(byHash[0].hash, tagged);
}

TEST(GitClientHistory, CommitDetails) {
    HistoryFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.write("dir/b.txt", "b\nb\n");
    // The subject contains the byte 0x1f, which `GitClient::rebaseCommits` also uses between the
    // fields of its log format. The checks below make sure that such a subject isn't cut at
    // "first".
    const QString root = f.repo.commitAll(QStringLiteral("first\x1fpart\n\nbody line"));
    const GitCommitDetails details = runTask(f.git.commitDetails(f.repo.path(), root));
    EXPECT_EQ(details.commit.hash, root);
    // A commit without parents has nothing to be compared with, yet its files must still be
    // listed, as added.
    EXPECT_TRUE(details.commit.parents.isEmpty());
    EXPECT_EQ(details.message, QStringLiteral("first\x1fpart\n\nbody line"));
    EXPECT_EQ(details.commit.subject, QStringLiteral("first\x1fpart"));
    EXPECT_EQ(details.body(), QStringLiteral("body line"));
    ASSERT_EQ(details.files.size(), 2u);
    for (const GitFileChange &file : details.files)
        EXPECT_EQ(file.status, GitFileStatus::added) << file.path.toStdString();
    EXPECT_EQ(details.files[1].path, QStringLiteral("dir/b.txt"));
    EXPECT_EQ(details.files[1].additions, 2);

    f.repo.git({"mv", "a.txt", "c.txt"});
    const QString second = f.repo.commitAll(QStringLiteral("move"));
    const GitCommitDetails moved = runTask(f.git.commitDetails(f.repo.path(), second));
    // A moved file counts as one renamed entry that remembers its old path, not as a deletion plus
    // an addition.
    ASSERT_EQ(moved.files.size(), 1u);
    EXPECT_EQ(moved.files[0].status, GitFileStatus::renamed);
    EXPECT_EQ(moved.files[0].oldPath, QStringLiteral("a.txt"));

    try {
        // The failure must come out of `runTask` as a GitError that names the commit. The next
        // line is reached just when nothing was thrown.
        runTask(f.git.commitDetails(f.repo.path(), QStringLiteral("no-such-commit")));
        ADD_FAILURE() << "no failure";
    } catch (const GitError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("no-such-commit"))) << error.what();
    }

    EXPECT_EQ(HistoryFixture::subjects(runTask(f.git.commitChildren(f.repo.path(), root))), QStringList{"move"});
    // The summaries are expected in the order the hashes were given, here the older commit first,
    // unlike a log.
    EXPECT_EQ(HistoryFixture::subjects(runTask(f.git.commitSummaries(f.repo.path(), {root, second}))),
              (QStringList{QStringLiteral("first\x1fpart"), "move"}));
    f.logsRun();
    EXPECT_TRUE(runTask(f.git.commitSummaries(f.repo.path(), {})).empty());
    EXPECT_EQ(f.logsRun(), 0);
}

TEST(GitClientHistory, RefsAndBlame) {
    HistoryFixture f;
    f.repo.write("a.txt", "one\ntwo\n");
    const QString first = f.repo.commitAll("first");
    f.repo.write("a.txt", "one\n2\n");
    const QString second = f.repo.commitAll("second");
    f.repo.git({"tag", "v1", first});
    // Stashing puts the file back to its committed text, so the blame below sees "one" and "2" and
    // not "stashed".
    f.repo.write("a.txt", "stashed\n");
    f.repo.git({"stash", "--quiet"});

    const GitRefs refs = runTask(f.git.refs(f.repo.path()));
    ASSERT_EQ(refs.localBranches.size(), 1u);
    EXPECT_EQ(refs.localBranches[0].name, QStringLiteral("main"));
    EXPECT_TRUE(refs.localBranches[0].isHead);
    EXPECT_EQ(refs.tags, QStringList{"v1"});
    EXPECT_EQ(refs.stashes.size(), 1u);

    const std::vector<GitBlameLine> lines = runTask(f.git.blame(f.repo.path(), QStringLiteral("a.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].hash, first);
    EXPECT_EQ(lines[1].hash, second);
    const std::vector<GitBlameLine> before =
        runTask(f.git.blame(f.repo.path(), QStringLiteral("a.txt"), QStringLiteral("v1")));
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[1].text, QStringLiteral("two"));
}

}  // namespace
