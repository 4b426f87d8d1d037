// The diff view's numbering held against the files real git compared: every numbered row must be
// the line of the old or new file that its number names.
#include "program_run.h"
#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using pelto::tools_program::testing::peltoToolsProgram;
using pelto::tools_program::testing::runProgram;

// The numbers stay text, because an empty field means that the row has no line on that side.
struct Row {
    QString index, oldNumber, newNumber, text;
};

std::vector<Row> rowsOf(const QString &out) {
    std::vector<Row> rows;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        // Drops what isn't a row: "more", its count and the one-word answers have fewer than four
        // fields.
        if (fields.size() < 4)
            continue;
        // The text may hold tabs itself, so everything from the fourth field on is joined again.
        // The row "3, 2, 2, text" whose text is a space, a tab, "indented", a tab and "line"
        // splits into six fields, and the last three become the text.
        rows.push_back({fields[0], fields[1], fields[2], fields.mid(3).join(u'\t')});
    }
    return rows;
}

// The flags go before the file, since the command looks for `--split` in its first argument and
// takes the last one as the file.
QString diffRows(const testing_support::TestEnvironment &environment, const QByteArray &diff,
                 const QStringList &flags = {}) {
    const QString file = environment.writeFile("written.diff", diff);
    const auto ran = runProgram(peltoToolsProgram(), QStringList{"diff-rows"} + flags + QStringList{file});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    return QString::fromUtf8(ran.out);
}

// Every numbered row is the line its number names; answers how many rows carried a number.
int checkNumbers(const std::vector<Row> &rows, const QByteArray &oldText, const QByteArray &newText) {
    const QStringList oldLines = QString::fromUtf8(oldText).split(u'\n');
    const QStringList newLines = QString::fromUtf8(newText).split(u'\n');
    int numbered = 0;
    for (const Row &row : rows) {
        if (!row.oldNumber.isEmpty()) {
            const int n = row.oldNumber.toInt();
            // Numbers start at 1 and list positions at 0. The range is tested first so that a
            // wrong number fails the expectation instead of indexing outside the list. `mid(1)`
            // drops the diff's leading marker.
            EXPECT_TRUE(n >= 1 && n <= oldLines.size() && oldLines[n - 1] == row.text.mid(1))
                << "old " << n << ": " << row.text.toStdString();
            ++numbered;
        }
        if (!row.newNumber.isEmpty()) {
            const int n = row.newNumber.toInt();
            EXPECT_TRUE(n >= 1 && n <= newLines.size() && newLines[n - 1] == row.text.mid(1))
                << "new " << n << ": " << row.text.toStdString();
            ++numbered;
        }
    }
    // A context row has both numbers and counts twice. Callers need the count, because output
    // without any numbered row would pass every check above.
    return numbered;
}

// Both ends are included and every line ends in a line break; `from` above `to` gives an empty
// text.
QByteArray numberedLines(int from, int to) {
    QByteArray text;
    for (int i = from; i <= to; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

TEST(DiffRowsCommand, NumbersEveryLineAsTheFilesGitComparedHoldIt) {
    testing_support::TestEnvironment environment;
    struct Case {
        const char *name;
        QByteArray oldText, newText;
    };
    const QByteArray cjk = "第一行\n\tindented\tline\n漢字と😀\nkeep\n";
    const Case cases[] = {
        {"edits with context", numberedLines(1, 30), numberedLines(1, 30).replace("line 12\n", "twelve\n")},
        {"no newline at the end", "a\nb\nc", "a\nB\nc"},
        {"one-line files, hunk header without counts", "only\n", "changed\n"},
        {"CJK and tabs", cjk, QByteArray(cjk).replace("keep", "kept").replace("第一行", "第二行")},
        // The last context line is old 99 beside new 100.
        {"old 99 beside new 100", numberedLines(1, 99),
         "new first\n" + numberedLines(1, 96) + "changed\n" + numberedLines(98, 99)},
        {"empty lines as context", "a\n\n\nb\nc\n\n", "a\n\n\nB\nc\n\n"},
        {"a new file", "", numberedLines(1, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        environment.writeFile("old.txt", c.oldText);
        environment.writeFile("new.txt", c.newText);
        // `git diff --no-index` exits with 1 when the files differ, which is what each of these
        // cases is meant to produce.
        const QByteArray diff = testing_support::runGit(
            environment.root(), {"diff", "--no-index", "--no-color", "old.txt", "new.txt"}, {}, true);
        ASSERT_FALSE(diff.isEmpty());
        EXPECT_GT(checkNumbers(rowsOf(diffRows(environment, diff)), c.oldText, c.newText), 0);
    }
}

TEST(DiffRowsCommand, AGitRepositorysDiffsWithoutBodyLongBodiesAndPairs) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repository(environment.root() + "/repo");
    const QString root = repository.path();
    // The file is closed when the lambda returns, so its contents are on disk before git looks at
    // them. A failed open ends only the lambda, not the test.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("moved.txt", numberedLines(1, 10));
    write("script.sh", "echo hi\n");
    // The length is given because the zero byte would otherwise end the text after four bytes.
    // That zero byte is also what makes git treat the file as binary.
    write("picture.bin", QByteArray("\x89PNG\0\1\2", 7));
    repository.commitAll("start");

    repository.git({"mv", "moved.txt", "renamed.txt"});
    // Only the executable bit changes, so git's diff has mode lines but no hunk.
    QFile(root + "/script.sh").setPermissions(QFile::permissions(root + "/script.sh") | QFile::ExeOwner);
    repository.git({"add", "-A"});
    // Both paths are named because git has to see the removed and the added file to pair them as a
    // rename; with one of them it would show a whole file added or deleted.
    EXPECT_EQ(diffRows(environment, repository.git({"diff", "--cached", "-M", "--", "renamed.txt", "moved.txt"})),
              "no changes\n");
    EXPECT_EQ(diffRows(environment, repository.git({"diff", "--cached", "--", "script.sh"})), "no changes\n");

    write("picture.bin", QByteArray("\x89PNG\0\3\4", 7));
    EXPECT_EQ(diffRows(environment, repository.git({"diff", "--", "picture.bin"})), "binary\n");

    // A new file of 2,499 lines: its header and 2,499 added lines make 2,500 body lines.
    const QByteArray longText = numberedLines(1, 2499);
    write("long.txt", longText);
    repository.git({"add", "long.txt"});
    const QString longRows = diffRows(environment, repository.git({"diff", "--cached", "--", "long.txt"}));
    // 2,500 body lines less the 2,000 rows shown leave 500 for the "more" line.
    EXPECT_TRUE(longRows.endsWith("\nmore\t500\n"));
    const std::vector<Row> rows = rowsOf(longRows);
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows.back().newNumber, "1999");
    // Added rows have no old number, so each counts once and the empty old text is never compared.
    EXPECT_EQ(checkNumbers(rows, "", longText), 1999);
}

TEST(DiffRowsCommand, PairsRemovedLinesWithTheAddedLinesAfterThem) {
    testing_support::TestEnvironment environment;
    struct Case {
        const char *name;
        QByteArray diff;
        QString pairs;
    };
    // Expected rows are left index, old number, right index, new number. The hunk header has index
    // 0 and stands on both sides without numbers. In the first case a (1) pairs with c (3), and b
    // (2) faces an empty side. In the second, a pairs with b and c with d, since the addition
    // between them closes the first block. In the third, the context line x has index 1 on both
    // sides, and y has nothing to its left.
    const Case cases[] = {
        {"two removed, one added", "@@ -1,2 +1 @@\n-a\n-b\n+c\n", "0\t\t0\t\n1\t1\t3\t1\n2\t2\t\t\n"},
        {"a removal after additions starts a new block", "@@ -1,2 +1,2 @@\n-a\n+b\n-c\n+d\n",
         "0\t\t0\t\n1\t1\t2\t1\n3\t2\t4\t2\n"},
        {"a lone addition", "@@ -1 +1,2 @@\n x\n+y\n", "0\t\t0\t\n1\t1\t1\t1\n\t\t2\t2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diffRows(environment, c.diff, {"--split"}), c.pairs);
    }
}

}  // namespace
