// `pelto-tools git-status DIR` against what git itself prints for the same repository.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>

#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

using testing_support::GitTestRepository;
using testing_support::runGit;

namespace {

// The tool is expected in the same folder as the test program.
QString peltoTools() { return QCoreApplication::applicationDirPath() + QStringLiteral("/pelto-tools"); }

// Sorting lets two listings be compared whatever order they were printed in. The empty piece after
// the last newline is dropped.
QList<QByteArray> sortedLines(const QByteArray &output) {
    QList<QByteArray> lines = output.split('\n');
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same lines built from git's own answers: porcelain v1 for the codes, numstat for tracked
// files, and a diff against /dev/null for each untracked one.
QList<QByteArray> fromGit(const GitTestRepository &repo) {
    // Maps a path to its "added TAB deleted" text, kept as git printed it, so a binary file's
    // dashes survive.
    QHash<QByteArray, QByteArray> counts;
    const QList<QByteArray> numstat = repo.git({"diff", "HEAD", "--numstat", "-z"}).split('\0');
    for (qsizetype i = 0; i < numstat.size(); ++i) {
        const QList<QByteArray> parts = numstat[i].split('\t');
        if (parts.size() < 3)
            continue;
        QByteArray path = parts[2];
        // With -z, a rename leaves the path field empty and puts the old and the new path in the
        // next two items. The count is stored under the new one, and both items are skipped.
        if (path.isEmpty() && i + 2 < numstat.size()) {
            path = numstat[i + 2];
            i += 2;
        }
        counts[path] = parts[0] + '\t' + parts[1];
    }
    QList<QByteArray> lines;
    const QList<QByteArray> entries = repo.git({"status", "--porcelain", "-z", "--untracked-files=all"}).split('\0');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray &entry = entries[i];
        // Two code letters, a space and at least one path byte make 4; this also skips the empty
        // piece after the last NUL.
        if (entry.size() < 4)
            continue;
        const QByteArray code = entry.left(2);
        const QByteArray path = entry.mid(3);
        // Here the new path is in the entry itself and the old one comes after it, the reverse of
        // numstat's order.
        if (code.contains('R') || code.contains('C'))
            ++i;  // the old path follows
        QByteArray count = counts.value(path, "0\t0");
        if (code == "??") {
            // A diff with --no-index exits with 1 when the files differ, so that exit code is
            // expected here.
            const QByteArray added =
                runGit(repo.path(), {"diff", "--no-index", "--numstat", "/dev/null", QString::fromUtf8(path)}, {}, true)
                    .split('\t')
                    .value(0);
            count = added + "\t0";
        }
        lines.append(code + '\t' + count + '\t' + path);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(GitStatusCommand, PrintsWhatGitPrints) {
    testing_support::TestEnvironment env;
    const GitTestRepository repo(env.root() + QStringLiteral("/repo"));
    repo.write("kept.txt", "1\n2\n3\n");
    repo.write("moved.txt", "m\n");
    repo.write("gone.txt", "g\n");
    // The explicit length is needed because the data starts with a NUL, which would end a C string
    // at once.
    repo.write("image.bin", QByteArray("\0\1\2", 3));
    repo.write("\xe9t\xe9.txt", "latin-1 name\n");
    repo.commitAll("base");
    repo.write("kept.txt", "1\ntwo\n3\n4\n");
    repo.git({"add", "kept.txt"});
    // Against the committed 1, 2, 3 this adds "two" and removes "2" and "3", hence 1 and 2 below.
    // Changing the file again after staging gives the code MM.
    repo.write("kept.txt", "1\ntwo\n");
    QDir().mkpath(repo.path() + QStringLiteral("/dir with space"));
    repo.git({"mv", "moved.txt", "dir with space/moved.txt"});
    repo.git({"rm", "--quiet", "gone.txt"});
    repo.write("image.bin", QByteArray("\0\1\3", 3));
    repo.write("\xe9t\xe9.txt", "changed\n");
    // The last line has no newline but still counts, giving 3 added lines.
    repo.write("new.txt", "a\nb\nc");
    repo.write("new.bin", QByteArray("\0", 1));

    QProcess tool;
    tool.start(peltoTools(), {QStringLiteral("git-status"), repo.path()});
    ASSERT_TRUE(tool.waitForFinished(30000)) << peltoTools().toStdString();
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const QList<QByteArray> printed = sortedLines(tool.readAllStandardOutput());
    EXPECT_EQ(printed, fromGit(repo));
    // Five tracked files changed and two are new, so an empty listing on both sides cannot pass.
    EXPECT_EQ(printed.size(), 7);
    EXPECT_TRUE(printed.contains("R \t0\t0\tdir with space/moved.txt"));
    EXPECT_TRUE(printed.contains("MM\t1\t2\tkept.txt"));
}

TEST(GitStatusCommand, OutsideARepositoryFailsWithASentence) {
    testing_support::TestEnvironment env;
    QProcess tool;
    tool.start(peltoTools(), {QStringLiteral("git-status"), env.root()});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_TRUE(tool.readAllStandardError().contains("is not inside a git repository."));
    // A missing folder argument exits with 2, apart from the 1 of a folder that cannot be reported
    // on.
    tool.start(peltoTools(), {QStringLiteral("git-status")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 2);
}

}  // namespace
