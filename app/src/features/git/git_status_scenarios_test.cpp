// The status read against repositories made with real git, one scenario a row: what each changed
// file looks like, in the form `pelto-tools git-status` prints, and what the status says besides.
#include <QDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "features/git/git_client.h"
#include "shared/core/file_name_text.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

using namespace pelto;
using testing_support::GitTestRepository;
using testing_support::runTask;

namespace {

// Gives code, additions, deletions and path, with "-" for a count that is none, so a rename may
// read "RM 1 0 b.txt <- a.txt". Joining bytes, not text, lets names that are not UTF-8 be compared
// exactly.
QByteArray describe(const GitFileChange &file) {
    const auto count = [](const std::optional<qint64> &n) { return n ? QByteArray::number(*n) : QByteArray("-"); };
    QByteArray line = file.code.toLatin1() + ' ' + count(file.additions) + ' ' + count(file.deletions) + ' ' +
                      fileNameBytes(file.path);
    if (file.oldPath)
        line += " <- " + fileNameBytes(*file.oldPath);
    return line;
}

// A megabyte of short lines, and the line count of `bytes` of it.
QByteArray lineFill(qsizetype bytes) {
    QByteArray text(bytes, 'a');
    // Index 63, 127 and so on end lines of 64 bytes. With 1 << 20 bytes the last index, 1048575,
    // is a newline too, giving 16384 whole lines.
    for (qsizetype i = 63; i < bytes; i += 64)
        text[i] = '\n';
    return text;
}

// Two branches that change the same line: the checked-out main and "feature".
void divergeOnOneLine(const GitTestRepository &repo) {
    repo.write("shared.txt", "base\n");
    repo.commitAll("base");
    repo.git({"switch", "--quiet", "-c", "feature"});
    repo.write("shared.txt", "feature\n");
    repo.commitAll("feature change");
    // Main's change goes on top of "base", not on feature's commit, so neither branch contains the
    // other and joining them must conflict.
    repo.git({"switch", "--quiet", "main"});
    repo.write("shared.txt", "main\n");
    repo.commitAll("main change");
}

// `files` is the whole expected list in order, so an extra or missing file fails the row. `check`
// may stay empty.
struct Scenario {
    const char *name;
    std::function<void(const GitTestRepository &, const testing_support::TestEnvironment &)> setUp;
    QList<QByteArray> files;
    std::function<void(const GitStatus &)> check = {};
};

const Scenario kScenarios[] = {
    {"rename, then an edit of the new file",
     [](const GitTestRepository &repo, auto &) {
         repo.write("a.txt", "one\ntwo\nthree\n");
         repo.commitAll("add a");
         repo.git({"mv", "a.txt", "b.txt"});
         // The move is staged and this edit is not, hence R then M. Only "four" counts as added;
         // without pairing the two names, b.txt would count all four lines.
         repo.write("b.txt", "one\ntwo\nthree\nfour\n");
     },
     {"RM 1 0 b.txt <- a.txt"}},
    {"binary files, tracked and untracked",
     [](const GitTestRepository &repo, auto &) {
         // The length is passed because the bytes hold NULs, where a plain C string would end.
         repo.write("image.bin", QByteArray("\x89PNG\0\0\x01", 7));
         repo.commitAll("add image");
         repo.write("image.bin", QByteArray("\x89PNG\0\0\x02", 7));
         repo.write("new.bin", QByteArray("a\0b", 3));
     },
     {".M - - image.bin", "?? - 0 new.bin"}},
    {"unborn branch with a staged file",
     [](const GitTestRepository &repo, auto &) {
         repo.write("first.txt", "1\n2\n");
         repo.git({"add", "first.txt"});
     },
     {"A. 2 0 first.txt"},
     [](const GitStatus &status) {
         EXPECT_FALSE(status.hasHead);
         EXPECT_EQ(status.branch, "main");
         EXPECT_FALSE(status.canPush());
     }},
    {"detached head",
     [](const GitTestRepository &repo, auto &) {
         repo.write("f.txt", "x\n");
         repo.commitAll("one");
         repo.git({"switch", "--quiet", "--detach"});
         repo.write("f.txt", "y\n");
     },
     {".M 1 1 f.txt"},
     [](const GitStatus &status) {
         EXPECT_TRUE(status.hasHead);
         EXPECT_EQ(status.branch, std::nullopt);
         EXPECT_FALSE(status.canPush());
     }},
    {"merge stopped at a conflict",
     [](const GitTestRepository &repo, auto &) {
         divergeOnOneLine(repo);
         // Git exits with a failure here, as the merge stops at the conflict. The file then holds
         // both versions between three marker lines, five lines in all; HEAD already has "main",
         // which leaves 4 added and 0 deleted.
         testing_support::runGit(repo.path(), {"merge", "feature"}, {}, true);
     },
     {"UU 4 0 shared.txt"},
     [](const GitStatus &status) {
         EXPECT_EQ(status.mergeMessage, "Merge branch 'feature'");
         EXPECT_EQ(status.conflicts().size(), 1u);
         EXPECT_EQ(status.rebase, std::nullopt);
     }},
    {"rebase stopped at a conflict",
     [](const GitTestRepository &repo, auto &) {
         divergeOnOneLine(repo);
         repo.git({"switch", "--quiet", "feature"});
         // Replays feature's commit on top of main, so HEAD holds "main" and the count is again 4
         // added, 0 deleted.
         testing_support::runGit(repo.path(), {"rebase", "main"}, {}, true);
     },
     {"UU 4 0 shared.txt"},
     [](const GitStatus &status) {
         // A failed ASSERT leaves only this lambda; it guards the dereference below.
         ASSERT_TRUE(status.rebase);
         EXPECT_EQ(*status.rebase, (GitRebaseProgress{QStringLiteral("feature"), 1, 1}));
         EXPECT_EQ(status.mergeMessage, std::nullopt);
         EXPECT_EQ(status.branch, std::nullopt);  // git rebases on a detached HEAD
     }},
    {"submodule moved to a new commit",
     [](const GitTestRepository &repo, const testing_support::TestEnvironment &env) {
         const GitTestRepository library(env.root() + QStringLiteral("/library"));
         library.write("lib.txt", "v1\n");
         library.commitAll("v1");
         repo.write("top.txt", "top\n");
         repo.commitAll("top");
         // Git refuses by default to clone a submodule from a local path; the setting lifts that
         // for this one command.
         repo.git({"-c", "protocol.file.allow=always", "submodule", "--quiet", "add", library.path(), "lib"});
         repo.commitAll("add the library");
         const GitTestRepository inside(repo.path() + QStringLiteral("/lib"));
         inside.write("lib.txt", "v2\n");
         // Moves the submodule's HEAD past the commit recorded in the outer repository. Git diffs
         // that as one "Subproject commit" line replaced by another, hence 1 and 1.
         inside.commitAll("v2");
     },
     {".M 1 1 lib"}},
    {"untracked files at the counting limit and one byte past it",
     [](const GitTestRepository &repo, auto &) {
         repo.write("exact.txt", lineFill(1 << 20));
         repo.write("over.txt", lineFill((1 << 20) + 1));
     },
     {"?? 16384 0 exact.txt", "?? - 0 over.txt"}},
    {"untracked links to a device and to a FIFO are never read",
     [](const GitTestRepository &repo, auto &) {
         ::symlink("/dev/zero", (repo.path() + QStringLiteral("/zero")).toUtf8().constData());
         ::mkfifo((repo.path() + QStringLiteral("/pipe")).toUtf8().constData(), 0600);
         ::symlink("pipe", (repo.path() + QStringLiteral("/to-pipe")).toUtf8().constData());
         // The last line has no newline and still counts, giving 2. The links show no count:
         // reading /dev/zero would never end, and opening a FIFO without a writer would block.
         repo.write("plain.txt", "a\nb");
     },
     // git itself leaves the FIFO out.
     {"?? 2 0 plain.txt", "?? - 0 to-pipe", "?? - 0 zero"}},
    {"names that are not UTF-8",
     [](const GitTestRepository &repo, auto &) {
         repo.write("\xff-tracked.txt", "old\n");
         repo.commitAll("add");
         repo.write("\xff-tracked.txt", "new\n");
         // This untracked name is expected ahead of the tracked one, though git prints untracked
         // paths last: the list goes by name, and 'c' sorts before byte 0xff.
         repo.write("caf\xe9.txt", "x\n");
     },
     {"?? 1 0 caf\xe9.txt", ".M 1 1 \xff-tracked.txt"}},
    {"staged and unstaged changes of one file count against HEAD",
     [](const GitTestRepository &repo, auto &) {
         repo.write("both.txt", "1\n2\n3\n");
         repo.commitAll("add");
         repo.write("both.txt", "1\n2\n3\n4\n");
         repo.git({"add", "both.txt"});
         // HEAD has 1 2 3, the index 1 2 3 4 and the folder 1 3 4 5. From HEAD to the folder, 4
         // and 5 are added and 2 is removed: 2 and 1.
         repo.write("both.txt", "1\n3\n4\n5\n");
     },
     {"MM 2 1 both.txt"},
     [](const GitStatus &status) {
         EXPECT_TRUE(status.files[0].staged);
         EXPECT_TRUE(status.files[0].unstaged);
         EXPECT_TRUE(status.hasStaged());
     }},
};

TEST(GitStatusScenarios, EachRow) {
    for (const Scenario &scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        testing_support::TestEnvironment env;
        const GitTestRepository repo(env.root() + QStringLiteral("/repo"));
        scenario.setUp(repo, env);
        const GitClient git;
        const std::optional<GitStatus> status = runTask(git.status(repo.path()));
        // Ends the whole test, as the lines below dereference the status; a failed EXPECT lets the
        // remaining rows run.
        ASSERT_TRUE(status);
        EXPECT_EQ(status->root, QDir(repo.path()).canonicalPath());
        QList<QByteArray> files;
        for (const GitFileChange &file : status->files)
            files.append(describe(file));
        EXPECT_EQ(files, scenario.files);
        if (scenario.check)
            scenario.check(*status);
    }
}

}  // namespace
