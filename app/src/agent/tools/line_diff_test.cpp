/*
 * Checks the line diff from three sides: the exact text of its hunks, the line script beneath
 * them, and the counts read back from finished diff text. Hunk cases compare whole strings, so a
 * changed header or context line shows at once. Scripts are checked by rebuilding both inputs from
 * them and comparing their length with an independent calculation. The counting tests share the
 * one memo that diffStats keeps for the process, so texts counted in one test may still be
 * remembered in the next.
 */
#include "agent/tools/line_diff.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

namespace {

using pelto::tools::DiffCounts;
using pelto::tools::DiffLine;
using pelto::tools::diffLines;
using pelto::tools::DiffOp;
using pelto::tools::diffStats;
using pelto::tools::lineChangeCounts;
using pelto::tools::unifiedDiff;

// Both ends are included and the text ends in a line feed, so callers that split it need
// Qt::SkipEmptyParts to avoid a last empty line.
QString numbered(const QString &stem, int from, int to) {
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << stem + QString::number(i);
    return lines.join(u'\n') + u'\n';
}

// Takes the list by value, so the caller's lines stay as they were. Upper case makes the change
// visible only in lines with a lower case letter: "l5" becomes "L5", while "5" would stay equal.
QStringList withReplaced(QStringList lines, std::initializer_list<int> oneBased) {
    for (int line : oneBased)
        lines[line - 1] = lines[line - 1].toUpper();
    return lines;
}

TEST(UnifiedDiff, WritesHunksAsTheChatShowsThem) {
    const QStringList twenty = numbered("l", 1, 20).split(u'\n', Qt::SkipEmptyParts);
    const QString text = twenty.join(u'\n') + u'\n';
    struct Case {
        const char *name;
        QString oldText;
        QString newText;
        QString diff;
    };
    const Case cases[] = {
        {"equal", "a\nb\n", "a\nb\n", ""},
        {"both empty", "", "", ""},
        {"line endings only", "a\r\nb\r\nc", "a\nb\rc", ""},
        {"created", "", "a\nb\nc\n", "@@ -0,0 +1,3 @@\n+a\n+b\n+c"},
        {"emptied", "a\nb\nc\n", "", "@@ -1,3 +0,0 @@\n-a\n-b\n-c"},
        {"final break added", "a", "a\n", "@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n+a"},
        {"final break removed", "a\n", "a", "@@ -1,1 +1,1 @@\n-a\n+a\n\\ No newline at end of file"},
        {"unterminated context", "a\nb", "x\nb", "@@ -1,2 +1,2 @@\n-a\n+x\n b\n\\ No newline at end of file"},
        // The lack of a final break is a mark beside the line, not a character that text may hold too.
        {"a line ending in NUL", QString("a") + QChar(0) + "\n", "a",
         "@@ -1,1 +1,1 @@\n-a" + QString(QChar(0)) + "\n+a\n\\ No newline at end of file"},
        {"change on line 2", text, withReplaced(twenty, {2}).join(u'\n') + u'\n',
         "@@ -1,5 +1,5 @@\n l1\n-l2\n+L2\n l3\n l4\n l5"},
        {"six lines apart join", text, withReplaced(twenty, {5, 12}).join(u'\n') + u'\n',
         "@@ -2,14 +2,14 @@\n l2\n l3\n l4\n-l5\n+L5\n l6\n l7\n l8\n l9\n l10\n l11\n-l12\n+L12\n l13\n l14\n l15"},
        {"seven lines apart split", text, withReplaced(twenty, {5, 13}).join(u'\n') + u'\n',
         "@@ -2,7 +2,7 @@\n l2\n l3\n l4\n-l5\n+L5\n l6\n l7\n l8\n"
         "@@ -10,7 +10,7 @@\n l10\n l11\n l12\n-l13\n+L13\n l14\n l15\n l16"},
        {"insert at the end", "a\nb\n", "a\nb\nc\n", "@@ -1,2 +1,3 @@\n a\n b\n+c"},
        {"removal keeps its side empty", "a\nb\nc\nd\n", "a\nd\n", "@@ -1,4 +1,2 @@\n a\n-b\n-c\n d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(unifiedDiff(c.oldText, c.newText).toStdString(), c.diff.toStdString()) << c.name;
}

TEST(UnifiedDiff, CutsLongDiffsButCountsChangesOnTheWholeDiff) {
    const QString oldText = numbered("old ", 1, 3000);
    const QString newText = numbered("new ", 1, 3000);
    const QString diff = unifiedDiff(oldText, newText);
    const QStringList lines = diff.split(u'\n');
    // The whole diff has one header, 3000 removed and 3000 added lines, 6001 in all. The first
    // 2000 are kept and one closing line says how many are left: 6001 - 2000 = 4001.
    ASSERT_EQ(lines.size(), 2001);
    EXPECT_EQ(lines.first(), "@@ -1,3000 +1,3000 @@");
    EXPECT_EQ(lines[1999], "-old 1999");
    EXPECT_EQ(lines.last(), "… 4001 more lines");

    // What a change reports comes from all of it, not from the cut text, which shows 1999 lines.
    EXPECT_EQ(diffStats(diff), (DiffCounts{0, 1999}));
    EXPECT_EQ(lineChangeCounts(oldText, newText), (DiffCounts{3000, 3000}));

    // Passing no limit gives all 6001 lines, joined by 6000 line feeds with none at the end.
    const QString whole = unifiedDiff(oldText, newText, std::nullopt);
    EXPECT_EQ(whole.count(u'\n'), 6000);
    EXPECT_EQ(diffStats(whole), (DiffCounts{3000, 3000}));
}

// Reversing 2k lines leaves one line in common, so the shortest script needs 2k - 2 edits while
// every line has a partner on the other side: only the search itself can tell it passes the cap.
TEST(DiffLines, SearchesUpToTheEditCapAndNoFurther) {
    // The two sizes need 4000 and 4002 edits, so the expectations below cover both outcomes only
    // while the cap is 4000 or 4001.
    for (const int lines : {2001, 2002}) {
        QStringList forward;
        for (int i = 0; i < lines; ++i)
            forward << QStringLiteral("line %1").arg(i);
        QStringList backward(forward.rbegin(), forward.rend());
        const std::vector<DiffLine> diff = diffLines(forward, backward);
        const auto count = [&diff](DiffOp op) {
            return std::count_if(diff.begin(), diff.end(), [op](const DiffLine &l) { return l.op == op; });
        };
        // Past the cap even the one common line is given up: every old line is removed, then every
        // new one added.
        const bool withinCap = 2 * lines - 2 <= pelto::tools::diffEditCap;
        EXPECT_EQ(count(DiffOp::same), withinCap ? 1 : 0) << lines;
        EXPECT_EQ(count(DiffOp::removed), withinCap ? lines - 1 : lines) << lines;
        if (!withinCap) {
            EXPECT_EQ(diff.front(), (DiffLine{DiffOp::removed, "line 0"}));
            // The removed lines fill the indexes before this one, so this is the first added line,
            // which is the last line of the old order.
            EXPECT_EQ(diff[size_t(lines)], (DiffLine{DiffOp::added, QStringLiteral("line %1").arg(lines - 1)}));
        }
    }
}

// On a cheap edit graph too wide for the search: nothing in common, one side longer than the cap.
TEST(DiffLines, ShowsAMiddleWithoutPartnersAsRemovedThenAdded) {
    const QStringList oldLines = numbered("a", 1, 3000).split(u'\n', Qt::SkipEmptyParts);
    const QStringList newLines =
        QStringList{"a1"} + numbered("b", 1, 3000).split(u'\n', Qt::SkipEmptyParts) + QStringList{"a3000"};
    const std::vector<DiffLine> diff = diffLines(oldLines, newLines);
    // Only a1 and a3000 are on both sides. Between them come a2 to a2999, 2998 removed lines at
    // indexes 1 to 2998, and then the 3000 added ones from index 2999.
    ASSERT_EQ(diff.size(), size_t(2 + 2998 + 3000));
    EXPECT_EQ(diff.front(), (DiffLine{DiffOp::same, "a1"}));
    EXPECT_EQ(diff[1], (DiffLine{DiffOp::removed, "a2"}));
    EXPECT_EQ(diff[2999], (DiffLine{DiffOp::added, "b1"}));
    EXPECT_EQ(diff.back(), (DiffLine{DiffOp::same, "a3000"}));
}

// The longest common subsequence by dynamic programming, to check that every diff is a shortest one.
int commonLength(const QStringList &a, const QStringList &b) {
    // Cell i, j holds the common length of a from i on and b from j on. The extra row and column
    // stand for an empty rest and stay 0, and filling from the end backwards means the three cells
    // each step reads are already done.
    std::vector<std::vector<int>> table(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1), 0));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            table[size_t(i)][size_t(j)] =
                a[i] == b[j] ? table[size_t(i + 1)][size_t(j + 1)] + 1
                             : std::max(table[size_t(i + 1)][size_t(j)], table[size_t(i)][size_t(j + 1)]);
    return table[0][0];
}

TEST(DiffLines, GivesAShortestScriptThatRebuildsBothSides) {
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    // Adding or removing a draw changes all the inputs after it.
    std::mt19937 random(16);
    for (int round = 0; round < 400; ++round) {
        const auto randomLines = [&random] {
            QStringList lines;
            const int count = int(random() % 14);
            // Up to 13 lines from only four letters make repeated lines common, which gives many
            // equally short scripts, and a count of 0 covers empty sides.
            for (int i = 0; i < count; ++i)
                lines << QString(QChar(u'a' + int(random() % 4)));
            return lines;
        };
        // Later rounds: a few hundred lines and a hundred or more edits, so the search walks back
        // over many stretches of passes.
        const auto editedLines = [&random](const QStringList &from) {
            QStringList lines = from;
            for (int i = 0; i < 120 && !lines.isEmpty(); ++i) {
                const qsizetype at = qsizetype(random() % lines.size());
                const QString line = QString::number(random() % 30);
                // About half of the edits replace a line, a quarter insert one and a quarter
                // remove one, so the length stays near 300. An insert goes before an existing
                // line, never after the last.
                if (random() % 2)
                    lines[at] = line;
                else if (random() % 2)
                    lines.insert(at, line);
                else
                    lines.removeAt(at);
            }
            return lines;
        };
        QStringList oldLines = randomLines();
        QStringList newLines = randomLines();
        if (round >= 350) {
            oldLines.clear();
            for (int i = 0; i < 300; ++i)
                oldLines << QString::number(random() % 30);
            newLines = editedLines(oldLines);
        }
        const std::vector<DiffLine> diff = diffLines(oldLines, newLines);
        QStringList rebuiltOld;
        QStringList rebuiltNew;
        int same = 0;
        for (size_t i = 0; i < diff.size(); ++i) {
            // Kept and removed lines in order must give the old side, kept and added ones the new
            // side.
            if (diff[i].op != DiffOp::added)
                rebuiltOld << diff[i].text;
            if (diff[i].op != DiffOp::removed)
                rebuiltNew << diff[i].text;
            same += diff[i].op == DiffOp::same;
            if (i > 0 && diff[i - 1].op == DiffOp::added) {
                EXPECT_NE(diff[i].op, DiffOp::removed) << "removed lines come before the added ones";
            }
        }
        const QString context = oldLines.join(',') + " -> " + newLines.join(',');
        EXPECT_EQ(rebuiltOld, oldLines) << context.toStdString();
        EXPECT_EQ(rebuiltNew, newLines) << context.toStdString();
        // The number of edits is old lines + new lines - 2 * kept lines, so a script is shortest
        // exactly when it keeps as many lines as the longest common subsequence. With 5 and 6
        // lines and 4 in common, that is 3 edits.
        EXPECT_EQ(same, commonLength(oldLines, newLines)) << context.toStdString();
    }
}

TEST(DiffStats, CountsChangedLinesButNoFileHeaders) {
    struct Case {
        const char *name;
        QString diff;
        DiffCounts counts;
    };
    // Inside a hunk only the first character counts, so "++b" is one added line and "--d" one
    // removed line, though they resemble file headers. A "diff --git " line starts a new header,
    // which lasts until the next "@@".
    const Case cases[] = {
        {"empty", "", {0, 0}},
        {"new file headers", "--- /dev/null\n+++ b/x\n@@ -0,0 +1,2 @@\n+a\n++b", {2, 0}},
        {"headers of every file",
         "diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-a\n+b\n"
         "diff --git a/y b/y\n--- a/y\n+++ b/y\n@@ -1 +1 @@\n-c\n--d\n+e",
         {2, 3}},
        {"context and markers", "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b", {1, 1}},
        {"text before the first hunk", "-x\n+y\n@@ -1 +1 @@\n-x\n+y\n", {1, 1}},
        {"a lone sign is a change", "@@ -1,1 +1,1 @@\n-\n+", {1, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(diffStats(c.diff), c.counts) << c.name;
}

// The memo knows a text by its string data; a text changed after it was counted, in the caller's
// string or in a buffer the caller owns, must be counted again.
TEST(DiffStats, RemembersTextsWithoutMistakingAChangedOne) {
    QString diff = QStringLiteral("@@ -1 +1 @@\n-a\n+b");
    // A literal has no allocation of its own and would bypass the memo. Detaching gives the string
    // its own data, so the second call below is answered from memory.
    diff.detach();
    EXPECT_EQ(diffStats(diff), (DiffCounts{1, 1}));
    EXPECT_EQ(diffStats(diff), (DiffCounts{1, 1}));
    // The memo still shares the data, so this write moves the string to a new copy and the
    // remembered text stays unchanged. The character replaced is the "+" before "b", which leaves
    // two removed lines.
    diff[diff.size() - 2] = u'-';
    EXPECT_EQ(diffStats(diff), (DiffCounts{0, 2}));

    QChar buffer[] = {u'@', u'@', u'\n', u'+', u'a'};
    // The string refers to the buffer without copying it, so the write below changes its text
    // while address and size stay the same.
    const QString raw = QString::fromRawData(buffer, 5);
    EXPECT_EQ(diffStats(raw), (DiffCounts{1, 0}));
    buffer[3] = u'-';
    EXPECT_EQ(diffStats(raw), (DiffCounts{0, 1}));

    // More texts than the memo holds: the first is dropped, and still counted right when it returns.
    std::vector<QString> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(QStringLiteral("@@\n") + QString(i % 7 + 1, u'+'));
    // The second round asks in the same order, and with 300 texts for 256 places each one has been
    // dropped again before its turn comes.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(diffStats(many[size_t(i)]), (DiffCounts{1, 0}));
}

TEST(DiffOpLabel, NamesTheValue) {
    EXPECT_EQ(pelto::tools::label(DiffOp::same), "DiffOp.same");
    EXPECT_EQ(pelto::tools::label(DiffOp::removed), "DiffOp.removed");
    EXPECT_EQ(pelto::tools::label(DiffOp::added), "DiffOp.added");
}

}  // namespace
