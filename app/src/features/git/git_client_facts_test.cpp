/*
 * Runs the client's questions and worktree commands against real git repositories and checks the
 * quiet answers for missing data as closely as the normal ones. Each test drives the client's
 * coroutines to their end with runTask and compares the result with a state it has just built. A
 * test changes its repository step by step, so its statements depend on their order. Nothing is
 * shared between tests, since each one sets up its own environment.
 */
#include <QDir>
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

// The member order matters: repo is created under env.root(), so env has to be built before it and
// destroyed after it.
struct FactsFixture {
    testing_support::TestEnvironment env;
    GitClient git;
    GitTestRepository repo{env.root() + QStringLiteral("/repo")};
    // Git reports its top folder with symbolic links resolved, so the expected value must be
    // resolved too in case the environment's root lies behind a link.
    QString root() const { return QDir(repo.path()).canonicalPath(); }
};

TEST(GitClientFacts, MissingFoldersAnswerNothingWithoutRunningGit) {
    testing_support::TestEnvironment env;
    // A stand-in for git that leaves a trace when it runs.
    const QString trace = env.root() + QStringLiteral("/ran");
    const QString program = env.writeFile(QStringLiteral("bin/fake-git"),
                                          QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 1\n").arg(trace).toUtf8());
    // Without the execute permission the script could not start, and the missing trace would no
    // longer show that the folder check did its work.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const GitClient git(program);
    const QString missing = env.root() + QStringLiteral("/missing");
    EXPECT_EQ(runTask(git.topLevel(missing)), std::nullopt);
    EXPECT_EQ(runTask(git.head(missing)), std::nullopt);
    EXPECT_EQ(runTask(git.mainWorktree(missing)), std::nullopt);
    EXPECT_EQ(runTask(git.snapshot(missing)), std::nullopt);
    EXPECT_EQ(runTask(git.status(missing)), std::nullopt);
    EXPECT_FALSE(QFile::exists(trace));
    // And the stand-in does run for a folder that exists.
    EXPECT_EQ(runTask(git.topLevel(env.root())), std::nullopt);
    EXPECT_TRUE(QFile::exists(trace));
}

TEST(GitClientFacts, HeadBranchTopLevelAndMainWorktree) {
    FactsFixture f;
    EXPECT_EQ(runTask(f.git.head(f.repo.path())), std::nullopt);  // no commits yet
    // HEAD already names main although that branch has no commit yet, so the branch is known while
    // head is not.
    EXPECT_EQ(runTask(f.git.currentBranch(f.repo.path())), "main");
    const QString first = f.repo.commitAll("one");
    f.repo.commitAll("two");
    EXPECT_EQ(runTask(f.git.head(f.repo.path())), f.repo.head());
    // Any revision can stand in for the branch: from the first commit to HEAD there is one commit,
    // "two".
    EXPECT_EQ(runTask(f.git.commitsAhead(f.repo.path(), first)), 1);
    EXPECT_EQ(runTask(f.git.commitsAhead(f.repo.path(), QStringLiteral("no-such"))), std::nullopt);
    QDir().mkpath(f.repo.path() + QStringLiteral("/sub/dir"));
    EXPECT_EQ(runTask(f.git.topLevel(f.repo.path() + QStringLiteral("/sub/dir"))), f.root());
    EXPECT_EQ(runTask(f.git.topLevel(f.env.root())), std::nullopt);

    // A linked worktree has a top folder of its own but shares the first repository's git folder,
    // so the two questions must give different answers here.
    const QString linked = f.env.root() + QStringLiteral("/linked");
    f.repo.git({"worktree", "add", "--quiet", "-b", "side", linked});
    EXPECT_EQ(runTask(f.git.mainWorktree(linked)), f.root());
    EXPECT_EQ(runTask(f.git.topLevel(linked)), QDir(linked).canonicalPath());

    f.repo.git({"switch", "--quiet", "--detach"});
    EXPECT_EQ(runTask(f.git.currentBranch(f.repo.path())), std::nullopt);
    // The common git folder of a bare repository is bare.git itself, which does not end in /.git,
    // so there is no main worktree to name.
    const GitTestRepository bare(f.env.root() + QStringLiteral("/bare.git"), QStringLiteral("main"), true);
    EXPECT_EQ(runTask(f.git.mainWorktree(bare.path())), std::nullopt);
}

TEST(GitClientFacts, DefaultBranch) {
    FactsFixture f;
    // The repository is on main but has no commit, so none of the candidate names resolves.
    EXPECT_EQ(runTask(f.git.defaultBranch(f.repo.path())), std::nullopt);
    const GitTestRepository local(f.env.root() + QStringLiteral("/local"), QStringLiteral("master"));
    local.commitAll("one");
    EXPECT_EQ(runTask(f.git.defaultBranch(local.path())), "master");

    const GitTestRepository origin(f.env.root() + QStringLiteral("/origin.git"), QStringLiteral("main"), true);
    f.repo.commitAll("one");
    f.repo.git({"push", "--quiet", origin.path(), "main"});
    const QString clone = f.env.root() + QStringLiteral("/clone");
    // Cloning records the remote's default branch in refs/remotes/origin/HEAD. The answer is
    // therefore origin/main, prefix included, although the clone has a local main as well.
    testing_support::runGit(f.env.root(), {"clone", "--quiet", origin.path(), clone});
    EXPECT_EQ(runTask(f.git.defaultBranch(clone)), "origin/main");
    EXPECT_EQ(runTask(f.git.remoteUrl(clone, QStringLiteral("origin"))), origin.path());
    EXPECT_THROW(runTask(f.git.remoteUrl(clone, QStringLiteral("nowhere"))), GitError);
}

TEST(GitClientFacts, SnapshotCutsTheStatusAt40Lines) {
    FactsFixture f;
    // The numbers are padded to two digits so that git's name order is also the number order, with
    // file-00.txt first.
    for (int i = 0; i < 45; ++i)
        f.repo.write(QByteArray("file-") + QByteArray::number(i).rightJustified(2, '0') + ".txt", "x\n");
    std::optional<GitSnapshot> snapshot = runTask(f.git.snapshot(f.repo.path()));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->statusLines.size(), 40);
    EXPECT_EQ(snapshot->statusLines.first(), "?? file-00.txt");
    EXPECT_EQ(snapshot->moreStatusLines, 5);
    EXPECT_TRUE(snapshot->recentCommits.isEmpty());
    EXPECT_EQ(snapshot->branch, "main");

    // From a folder inside the repository the snapshot is the repository's, its paths from the top.
    f.repo.write("sub/dir/inner.txt", "i\n");
    const QString inner = f.repo.path() + QStringLiteral("/sub/dir");
    std::optional<GitSnapshot> fromTop = runTask(f.git.snapshot(f.repo.path()));
    const std::optional<GitSnapshot> fromInside = runTask(f.git.snapshot(inner));
    ASSERT_TRUE(fromTop);
    EXPECT_EQ(fromInside, fromTop);
    // Git shows the untracked folder sub/ as a single line, so there are 46 lines now: 40 kept and
    // 6 counted.
    EXPECT_EQ(fromTop->moreStatusLines, 6);
    QFile::remove(inner + QStringLiteral("/inner.txt"));
    QDir().rmpath(inner);
    // A folder outside any repository has no snapshot, and that is no failure; a repository whose
    // status cannot be read is one.
    EXPECT_EQ(runTask(f.git.snapshot(f.env.root())), std::nullopt);
    const GitTestRepository broken(f.env.root() + QStringLiteral("/broken"));
    broken.write("index-victim.txt", "v\n");
    // A damaged index breaks the status but not the question for the top folder, so the snapshot
    // has to throw and may not answer nullopt.
    broken.write(".git/index", "not an index\n");
    EXPECT_THROW(runTask(f.git.snapshot(broken.path())), GitError);

    f.repo.commitAll("all files");
    // Writing the two refs by hand gives the repository a remote default branch without any
    // remote. The client finds origin/main, and the snapshot shows it as main.
    f.repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
    f.repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});
    snapshot = runTask(f.git.snapshot(f.repo.path() + QStringLiteral("/")));
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->statusLines.isEmpty());
    EXPECT_EQ(snapshot->defaultBranch, "main");
    ASSERT_EQ(snapshot->recentCommits.size(), 1);
    // The line starts with an abbreviated hash that differs from run to run, so just its end is
    // compared.
    EXPECT_TRUE(snapshot->recentCommits.first().endsWith(QLatin1String(" all files")));
}

TEST(GitClientFacts, ListedAndIgnoredFiles) {
    FactsFixture f;
    f.repo.write(".gitignore", "*.log\nodd*\n");
    f.repo.write("kept.txt", "k\n");
    f.repo.commitAll("base");
    // A tracked file with changes must still be listed once, and not again among the untracked
    // ones.
    f.repo.write("kept.txt", "changed\n");
    f.repo.write("new.txt", "n\n");
    f.repo.write("noise.log", "l\n");
    QStringList listed = runTask(f.git.listFiles(f.repo.path())).value_or(QStringList());
    listed.sort();
    EXPECT_EQ(listed, QStringList({".gitignore", "kept.txt", "new.txt"}));
    EXPECT_EQ(runTask(f.git.listFiles(f.env.root())), std::nullopt);

    // The streamed list holds the same files, the tracked ones apart from the untracked.
    QByteArray tracked, untracked;
    const auto sink = [&](QByteArrayView piece, bool isTracked) { (isTracked ? tracked : untracked).append(piece); };
    EXPECT_TRUE(runTask(f.git.streamFiles(f.repo.path(), sink)));
    // The length is given because the text holds NULs, at which a plain literal would end: 10 and
    // 8 characters for the names plus two NULs make 20.
    EXPECT_EQ(tracked, QByteArray(".gitignore\0kept.txt\0", 20));
    EXPECT_EQ(untracked, QByteArray("new.txt\0", 8));
    EXPECT_FALSE(runTask(f.git.streamFiles(f.env.root(), sink)));

    // The two odd names do not exist on disk, as check-ignore judges a path by the patterns. The
    // one with a line feed would break in two if the lists were separated by lines.
    const QStringList asked{"noise.log", "kept.txt", "odd name\nwith a line feed", "odd space.txt"};
    EXPECT_EQ(runTask(f.git.ignored(f.repo.path(), asked)),
              QSet<QString>({"noise.log", "odd name\nwith a line feed", "odd space.txt"}));
    EXPECT_TRUE(runTask(f.git.ignored(f.repo.path(), {})).isEmpty());
    // Outside a repository git fails, and the answer is the same empty set as when nothing is
    // ignored.
    EXPECT_TRUE(runTask(f.git.ignored(f.env.root(), asked)).isEmpty());
}

// Three files change after the restore point, but b.txt is edited once more without a commit, so
// its present content is not in history and it must be left out.
TEST(GitClientFacts, FilesFromHistory) {
    FactsFixture f;
    f.repo.write("a.txt", "a1\n");
    f.repo.write("b.txt", "b1\n");
    f.repo.write("sub/c.txt", "c1\n");
    const QString restorePoint = f.repo.commitAll("restore point");
    f.repo.write("a.txt", "a2\n");
    f.repo.write("b.txt", "b2\n");
    f.repo.write("sub/c.txt", "c2\n");
    f.repo.commitAll("later");
    f.repo.write("b.txt", "b3\n");  // edited again since

    // The path through the link must be recognized as sub/c.txt and come back spelled the way it
    // was given.
    QFile::link(f.repo.path(), f.env.root() + QStringLiteral("/through-link"));
    const QString viaLink = f.env.root() + QStringLiteral("/through-link/sub/c.txt");
    // Shares the name a.txt with a file of the repository, so a match by name alone would wrongly
    // return it.
    const QString outside = f.env.writeFile(QStringLiteral("elsewhere/a.txt"), "x\n");
    const QStringList paths{f.repo.path() + QStringLiteral("/a.txt"), f.repo.path() + QStringLiteral("/b.txt"), viaLink,
                            outside};
    EXPECT_EQ(runTask(f.git.filesFromHistory(f.repo.path(), restorePoint, paths)),
              QSet<QString>({f.repo.path() + QStringLiteral("/a.txt"), viaLink}));
    // From a folder below the top, the same answer.
    EXPECT_EQ(runTask(f.git.filesFromHistory(f.repo.path() + QStringLiteral("/sub"), restorePoint, paths)).size(), 2);
    // With HEAD as the restore point nothing has changed since; the next call names a commit that
    // does not exist. Both must give an empty set and no error.
    EXPECT_TRUE(runTask(f.git.filesFromHistory(f.repo.path(), f.repo.head(), paths)).isEmpty());
    EXPECT_TRUE(runTask(f.git.filesFromHistory(f.repo.path(), QStringLiteral("0123456789"), paths)).isEmpty());
    EXPECT_TRUE(runTask(f.git.filesFromHistory(f.repo.path(), restorePoint, {outside})).isEmpty());
}

TEST(GitClientFacts, WorktreesAddRemoveAndIncludes) {
    FactsFixture f;
    f.repo.write(".gitignore", "*.env\nbuild/\n");
    // The two files overlap in *.env alone. not-ignored.txt is wanted but not ignored by git, and
    // build/ is ignored but not wanted, so neither may appear in the result.
    f.repo.write(".worktreeinclude", "*.env\nnot-ignored.txt\n");
    f.repo.write("tracked.txt", "t\n");
    f.repo.commitAll("base");
    f.repo.write("local.env", "SECRET=1\n");
    f.repo.write("deep/more.env", "X=2\n");
    f.repo.write("not-ignored.txt", "n\n");
    f.repo.write("build/out.o", "o\n");
    QStringList includes = runTask(f.git.worktreeIncludes(f.repo.path()));
    includes.sort();
    EXPECT_EQ(includes, QStringList({"deep/more.env", "local.env"}));

    const QString path = f.env.root() + QStringLiteral("/trees/one");
    runTask(f.git.addWorktree(f.repo.path(), path, QStringLiteral("pelto/one-abcde"), std::nullopt));
    EXPECT_EQ(runTask(f.git.currentBranch(path)), "pelto/one-abcde");
    // A single untracked file is enough for git to refuse the removal unless it is forced.
    QFile(path + QStringLiteral("/scratch.txt")).open(QIODevice::WriteOnly);
    EXPECT_THROW(runTask(f.git.removeWorktree(f.repo.path(), path)), GitDirtyWorktreeError);
    runTask(f.git.removeWorktree(f.repo.path(), path, GitForce::yes));
    EXPECT_FALSE(QDir(path).exists());

    // A worktree deleted by hand: git's record of it is pruned instead of failing.
    const QString gone = f.env.root() + QStringLiteral("/trees/two");
    runTask(f.git.addWorktree(f.repo.path(), gone, QStringLiteral("two"), QStringLiteral("main")));
    QDir(gone).removeRecursively();
    runTask(f.git.removeWorktree(f.repo.path(), gone));
    EXPECT_FALSE(f.repo.git({"worktree", "list"}).contains("trees/two"));

    // No include file: nothing to copy.
    QFile::remove(f.repo.path() + QStringLiteral("/.worktreeinclude"));
    EXPECT_TRUE(runTask(f.git.worktreeIncludes(f.repo.path())).isEmpty());
}

}  // namespace
