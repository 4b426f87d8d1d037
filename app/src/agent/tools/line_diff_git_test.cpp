// The line diff set beside git: every diff that pelto-tools prints must apply with `git apply` to
// give the new text exactly, and count as many added and removed lines as git does.
#include "agent/tools/line_diff.h"

#include "testing/test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <random>

namespace {

using pelto::tools::DiffCounts;

// The defaults stand for a program that gave no usable result: -1 is neither the 0 nor the 1 that
// the callers look for.
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Blocks for up to 60 seconds. A program that can't be started, takes longer or crashes comes back
// as a default `Ran` with its output dropped, so the failure message then shows no error text.
Ran run(const QString &program, const QStringList &arguments, const QString &folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The marker keeps a missing file from passing as an empty one: "remove every line" expects empty
// text, which an empty fallback would match.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

struct FilePair {
    std::string name;
    QByteArray oldText;
    QByteArray newText;
};

// Code-like text: unique statements between braces, blank lines and repeated returns, so that the
// search meets both unique lines and lines that occur everywhere.
QByteArray codeLine(std::mt19937 &random) {
    switch (random() % 6) {
    case 0:
        return "}";
    case 1:
        return "";
    case 2:
        return "    return result;";
    default:
        return "    int v" + QByteArray::number(random() % 100000) + " = f(" + QByteArray::number(random() % 1000) +
               ");";
    }
}

// `lines` lines of code-like text and a copy with about `edits` lines replaced, inserted or deleted.
FilePair editedPair(const std::string &name, unsigned seed, int lines, int edits) {
    // Each pair depends only on its seed and sizes, so a failing pair can be produced again from
    // its name.
    std::mt19937 random(seed);
    QList<QByteArray> before;
    for (int i = 0; i < lines; ++i)
        before << codeLine(random);
    QList<QByteArray> after = before;
    // Later edits may hit lines that were already edited, hence "about". The check for an empty
    // list also keeps the modulo below from dividing by zero.
    for (int i = 0; i < edits && !after.isEmpty(); ++i) {
        const qsizetype at = qsizetype(random() % after.size());
        switch (random() % 3) {
        case 0:
            after[at] = codeLine(random);
            break;
        case 1:
            after.insert(at, codeLine(random));
            break;
        default:
            after.removeAt(at);
        }
    }
    // `join` puts no break after the last line. Odd seeds add one and even seeds don't, so edited
    // pairs 2, 4 and 6 also cover a final break that goes away.
    return {name, before.join('\n') + '\n', after.join('\n') + (seed % 2 ? "\n" : "")};
}

std::vector<FilePair> filePairs() {
    QList<QByteArray> twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << "line " + QByteArray::number(i);
    QList<QByteArray> twentyEdited = twenty;
    twentyEdited[2] = "third";
    twentyEdited[14] = "fifteenth";
    std::vector<FilePair> pairs = {
        {"create lines", "", "a\nb\nc\n"},
        {"remove every line", "a\nb\nc\n", ""},
        {"add the final break", "a", "a\n"},
        {"remove the final break", "a\nb\n", "a\nb"},
        {"unterminated on both sides", "x\ny\nz", "x\nY\nz"},
        {"unterminated, change far from the end", twenty.join('\n'), twentyEdited.join('\n')},
        {"two hunks", twenty.join('\n') + '\n', twentyEdited.join('\n') + '\n'},
        {"lines that look like diff syntax", "+a\n-b\n@@ c\n d\ndiff --git x\n\\ e\n",
         "-a\n+b\n@@ c @@\n d\ndiff --git y\n\\ e\n"},
        {"blank and repeated lines", "}\n\n}\n\n}\n", "}\n}\n\n\n}\n}\n"},
        {"tabs and non-ASCII text",
         "\tfoo();\n  \xe2\x80\x9c"
         "bar\xe2\x80\x9d \xe2\x80\x94 baz\n",
         "\tfoo(1);\n  \xe2\x80\x9c"
         "bar\xe2\x80\x9d \xe2\x80\x94 baz\n\tqux\n"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "a\nb\n",
         "\xef\xbb\xbf"
         "a\nc\n"},
        {"whole rewrite", "a\nb\nc\n", "x\ny\nz\n"},
        {"identical", "same\n", "same\n"},
    };
    // The edits grow with the seed, from 3 for the first pair to 108 for the sixth, over 400 lines
    // each.
    for (unsigned seed = 1; seed <= 6; ++seed)
        pairs.push_back(editedPair("edited #" + std::to_string(seed), seed, 400, int(seed * seed * 3)));
    // Longer than the diff text the app keeps: pelto-tools prints all of it.
    pairs.push_back(editedPair("long diff", 99, 6000, 400));
    return pairs;
}

DiffCounts gitNumstat(const QString &folder) {
    const Ran ran = run("git", {"diff", "--no-index", "--numstat", "old/f", "new/f"}, folder);
    const QList<QByteArray> fields = ran.out.split('\t');
    // With `--no-index` git exits with 1 when the files differ, and prints added, removed and path
    // separated by tabs. Anything else gives -1 for both, which no real count equals, so the
    // comparison fails instead of passing by chance.
    if (ran.exitCode != 1 || fields.size() < 3)
        return {-1, -1};
    return {fields[0].toLongLong(), fields[1].toLongLong()};
}

TEST(LineDiffWithGit, EveryDiffAppliesAndCountsAsGitCounts) {
    testing_support::TestEnvironment environment;
    // Keeps git from reading the system-wide configuration, whose diff or whitespace settings
    // could change the counts or the applied text.
    environment.setVariable("GIT_CONFIG_NOSYSTEM", "1");
    const QString peltoTools = QCoreApplication::applicationDirPath() + "/pelto-tools";
    const std::vector<FilePair> pairs = filePairs();
    bool sawUncut = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const FilePair &pair = pairs[i];
        const QString folder = environment.root() + QStringLiteral("/case%1").arg(i);
        environment.writeFile(folder + "/old/f", pair.oldText);
        environment.writeFile(folder + "/new/f", pair.newText);
        // `git apply` edits this copy in place; `old/f` has to stay as written because
        // `gitNumstat` compares it with `new/f` afterwards.
        environment.writeFile(folder + "/work/f", pair.oldText);

        const Ran diff = run(peltoTools, {"diff", "old/f", "new/f"}, folder);
        ASSERT_EQ(diff.exitCode, 0) << pair.name << ": " << diff.err.toStdString();
        // Equal texts end here: git would exit with 0 for them, which `gitNumstat` reports as a
        // failure.
        if (pair.oldText == pair.newText) {
            EXPECT_TRUE(diff.out.isEmpty()) << pair.name;
            continue;
        }
        environment.writeFile(folder + "/change.patch", diff.out);
        // `-p2` strips two leading folders from the paths in the patch headers, which leaves the
        // plain `f` inside `work`.
        const Ran apply = run("git", {"apply", "-p2", "../change.patch"}, folder + "/work");
        EXPECT_EQ(apply.exitCode, 0) << pair.name << ": " << apply.err.toStdString();
        EXPECT_EQ(readAll(folder + "/work/f"), pair.newText) << pair.name;

        const QString patch = QString::fromUtf8(diff.out);
        // Git's counts are set against both ways of counting: from the printed patch, and from the
        // two texts without any hunks.
        const DiffCounts git = gitNumstat(folder);
        EXPECT_EQ(pelto::tools::diffStats(patch), git) << pair.name;
        EXPECT_EQ(pelto::tools::lineChangeCounts(QString::fromUtf8(pair.oldText), QString::fromUtf8(pair.newText)), git)
            << pair.name;
        // A cut text holds the limit's lines and one closing line; the margin of two leaves room
        // for lines around it, such as file headers. Without a pair beyond that, the test wouldn't
        // show that the tool prints long diffs whole.
        sawUncut = sawUncut || patch.count(u'\n') > pelto::tools::unifiedDiffLineLimit + 2;
    }
    EXPECT_TRUE(sawUncut) << "one pair's diff should be longer than the kept diff text";
}

}  // namespace
