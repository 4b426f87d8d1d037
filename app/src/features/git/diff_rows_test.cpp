/*
 * Checks line numbering, the flags and counts of a parsed diff, and the column and digit measures,
 * on short diffs written in place. The numbering cases compare the old and new numbers of all rows
 * at once, so a counter that slips on one line shows up in the lines after it.
 */
#include "features/git/diff_rows.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using Numbers = std::pair<std::optional<qint64>, std::optional<qint64>>;

// Keeps the numbers alone, so that a case need not repeat the text and index of its rows.
std::vector<Numbers> numbersOf(const ParsedDiff &parsed) {
    std::vector<Numbers> numbers;
    for (const DiffRow &row : parsed.rows)
        numbers.emplace_back(row.oldNumber, row.newNumber);
    return numbers;
}

TEST(DiffRows, NumbersLinesByTheirHunkHeaders) {
    const std::optional<qint64> none;
    struct Case {
        const char *name;
        QString diff;
        std::vector<Numbers> numbers;
    };
    // The first pair of each case is the opening hunk header, which has no number on either side.
    const Case cases[] = {
        {"a header without counts",
         "diff --git a/x b/x\n@@ -5 +7 @@\n ctx\n-old\n+new\n",
         {{none, none}, {5, 7}, {6, none}, {none, 8}}},
        {"the marker moves no counter",
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n",
         {{none, none}, {1, 1}, {2, none}, {none, none}, {none, 2}}},
        {"an empty line is context",
         "@@ -3,3 +3,3 @@\n a\n\n-b\n+c\n",
         {{none, none}, {3, 3}, {4, 4}, {5, none}, {none, 5}}},
        {"a header that does not parse is context",
         "@@ -1 +1 @@\n a\n@@ broken @@\n b\n",
         {{none, none}, {1, 1}, {2, 2}, {3, 3}}},
        {"a number too long to trust is not a header",
         "@@ -1 +1 @@\n@@ -99999999999999999999 +1 @@\n x\n",
         {{none, none}, {1, 1}, {2, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbersOf(parseDiff(c.diff)), c.numbers);
    }
}

TEST(DiffRows, TellsBinaryFromHeadersOnlyAndCountsWhatTheLimitCuts) {
    const ParsedDiff binary = parseDiff("diff --git a/p b/p\nBinary files a/p and b/p differ\n");
    EXPECT_TRUE(binary.binary);
    EXPECT_FALSE(binary.hasBody);
    const ParsedDiff rename = parseDiff("diff --git a/a b/b\nsimilarity index 100%\nrename from a\nrename to b\n");
    EXPECT_FALSE(rename.binary);
    EXPECT_FALSE(rename.hasBody);
    EXPECT_EQ(rename.widest, 0);

    // The body has five lines with its header; a limit of 3 keeps the header, "a" and "b", which
    // leaves 2 hidden.
    const ParsedDiff cut = parseDiff("@@ -1,4 +1,4 @@\n a\n b\n c\n d\n", 3);
    EXPECT_EQ(cut.rows.size(), 3u);
    EXPECT_EQ(cut.lineCount, 5);
    EXPECT_EQ(cut.hiddenLines(), 2);
}

TEST(DiffRows, MeasuresColumnsAndGutterDigits) {
    EXPECT_EQ(displayColumns(u"ab"), 2);
    EXPECT_EQ(displayColumns(u"\tx"), 9);
    EXPECT_EQ(displayColumns(u"漢字"), 4);
    EXPECT_EQ(displayColumns(u"é"), 1);
    EXPECT_EQ(displayColumns(u"😀"), 2);  // one code point from two UTF-16 units

    // 1 for the "+", 4 for the two wide characters, 8 for the tab and 1 for "x" make 14, more than
    // the header's 11.
    EXPECT_EQ(parseDiff("@@ -1 +1 @@\n+漢字\tx\n").widest, 14);  // the "+" counts too
    EXPECT_EQ(gutterDigits({}), 1);
    // The wider number decides, whichever side it is on.
    EXPECT_EQ(gutterDigits(parseDiff("@@ -99 +100 @@\n x\n").rows), 3);
    EXPECT_EQ(gutterDigits(parseDiff("@@ -100 +99 @@\n x\n").rows), 3);
    EXPECT_EQ(gutterDigits(parseDiff("@@ -9 +9 @@\n x\n").rows), 1);
}

}  // namespace
}  // namespace pelto
