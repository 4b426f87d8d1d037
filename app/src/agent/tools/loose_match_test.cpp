/*
 * Pins down what the loose matching returns: the offsets in the file's text and the exact
 * replacement, compared as whole values. The tables run short texts through looseMatches and so
 * also fix which strategy wins, while the long-text test calls one strategy directly and then the
 * chain. The remaining tests cover quote conversion and the two strict ways of removing
 * line-number prefixes, including inputs that must give none.
 */
#include "agent/tools/loose_match.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using pelto::tools::looseMatches;
using pelto::tools::LooseRange;

TEST(LooseMatches, FindsWhatTheModelMeantAndWritesItTheFilesWay) {
    struct Case {
        const char *name;
        QString file;
        QString oldText;
        QString newText;
        // Offsets count characters of the file's text, not of the old text; an empty list means
        // that no strategy may match.
        std::vector<LooseRange> ranges;
    };
    // A range covers blanks that stand before a line break inside the match: "a  \r\nb" gives 0 to
    // 6, with the carriage return counted in. Blanks after the last line count only when the old
    // text ends in blanks itself, so "foo" stops at 3 in "foo   ", while "foo  " takes the tab in
    // "foo\t" and skips "foo bar". In the deeper-indented case, 13 + 11 + 5 characters give the
    // end 29, without the final line break.
    const Case cases[] = {
        {"spaces at a line end", "a  \nb", "a\nb", "X", {{0, 5, "X"}}},
        {"spaces at a line end, CRLF", "a  \r\nb\r\n", "a\nb", "X", {{0, 6, "X"}}},
        {"inside a line, as an exact match", "foo   ", "foo", "bar", {{0, 3, "bar"}}},
        {"a copied line end runs to the line's end", "foo bar\nfoo\t\n", "foo  ", "baz", {{8, 12, "baz"}}},
        {"two places", "x \ny\nx\ny", "x\ny", "z", {{0, 4, "z"}, {5, 8, "z"}}},
        {"indented deeper",
         "    if (x) {\n      y();\n    }\n",
         "if (x) {\n  y();\n}",
         "if (x) {\n  z();\n}",
         {{0, 29, "    if (x) {\n      z();\n    }"}}},
        {"indented with a tab, blank lines in between",
         "\tf(\n\n\t  g\n\t)\n",
         "  f(\n\n    g\n  )\n",
         "  f(\n\n    h\n   \n  )\n",
         {{0, 13, "\tf(\n\n\t  h\n   \n\t)\n"}}},
        {"relative indentation differs", "if (x) {\n y();\n}", "if (x) {\n  y();\n}", "z", {}},
        {"starts with an empty line", "b\n    a\n", "\n  a", "z", {}},
        {"only blanks", "a \n b", " \n\t", "z", {}},
        {"file curly, model straight",
         "say \u201chi\u201d\n",
         "say \"hi\"",
         "say \"it's\"",
         {{0, 8, "say \u201cit\u2019s\u201d"}}},
        {"file straight, model curly",
         "say \"hi\"\n",
         "say \u201chi\u201d",
         "say \u201cbye\u201d",
         {{0, 8, "say \"bye\""}}},
        {"curly in the file, within a line",
         "  x = \u2018a\u2019\n",
         "x = 'a'\n",
         "x = 'b'\n",
         {{2, 10, "x = \u2018b\u2019\n"}}},
        {"curly in the file, indented",
         "  x = \u2018a\u2019\n  y\n",
         "x = 'a'\ny\n",
         "x = 'b'\ny\n",
         {{0, 14, "  x = \u2018b\u2019\n  y\n"}}},
        {"the first strategy keeps the new text as written",
         "  p(\"a\")\n",
         "p(\"a\")",
         "q(\u201ca\u201d)",
         {{2, 8, "q(\u201ca\u201d)"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(looseMatches(c.file, c.oldText, c.newText), c.ranges) << c.name;
}

// Old text of a hundred kilobytes and more: an expression built from it would be too large for the
// engine to compile, and the match would be silently lost.
TEST(LooseMatches, HandleLongOldTexts) {
    QStringList fileLines;
    QStringList copiedLines;     // without the spaces at the line ends
    QStringList shallowerLines;  // and indented by 2 where the file has 4
    for (int i = 0; i < 6000; ++i) {
        fileLines << QStringLiteral("    statement_number_%1();  ").arg(i);
        copiedLines << QStringLiteral("    statement_number_%1();").arg(i);
        shallowerLines << QStringLiteral("  statement_number_%1();").arg(i);
    }
    // The brace and its line break put the first statement at offset 2, and three characters
    // follow the last statement's line.
    const QString file = "{\n" + fileLines.join(u'\n') + "\n}\n";
    const QString oldText = shallowerLines.join(u'\n');
    ASSERT_GT(oldText.size(), 100000);

    // The copied last line has no blanks at its end, so the two in the file stay outside the
    // range: 3 + 2 gives size - 5.
    const auto spaces = pelto::tools::matchesIgnoringLineEndSpaces(file, copiedLines.join(u'\n'), "x");
    ASSERT_EQ(spaces.size(), size_t(1));
    EXPECT_EQ(spaces[0], (LooseRange{2, file.size() - 5, "x"}));

    // With two spaces instead of four, no line but the first can match from its line's start, so
    // only the indentation strategy succeeds. It takes whole lines, blanks at the end included,
    // hence size - 3, and adds the missing two spaces to the replacement.
    const auto indented = looseMatches(file, oldText, "  done();");
    ASSERT_EQ(indented.size(), size_t(1));
    EXPECT_EQ(indented[0], (LooseRange{2, file.size() - 3, "    done();"}));
}

TEST(QuoteForms, TurnQuotesByWhatStandsBeforeThem) {
    EXPECT_EQ(pelto::tools::curlyQuotes("\"a\" (\"b\") don't ['c'] {'d'}"),
              "\u201ca\u201d (\u201cb\u201d) don\u2019t [\u2018c\u2019] {\u2018d\u2019}");
    // A no-break space counts as a blank, so the quote after it opens.
    EXPECT_EQ(pelto::tools::curlyQuotes("x\u00a0\"y\""), "x\u00a0\u201cy\u201d");
    EXPECT_EQ(pelto::tools::straightQuotes("\u201ca\u201d \u2018b\u2019 \u201e"), "\"a\" 'b' \u201e");
}

TEST(CopiedLineNumbers, AreRemovedOnlyWhenEveryLineHasOne) {
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> plain;
    };
    // A prefix is the number right-aligned to six columns and then a tab; numbers of seven digits
    // simply grow wider. An empty piece after a final line break needs no prefix, but an empty
    // text as a whole gives none.
    const Case cases[] = {
        {"every line", "    12\tfoo\n    13\t  bar", "foo\n  bar"},
        {"final break", "     1\ta\n", "a\n"},
        {"wide numbers", "999999\ta\n1000000\tb", "a\nb"},
        {"one line lacks it", "    12\tfoo\nbar\n    14\tbaz", std::nullopt},
        {"five columns are not readFile's", "   12\tfoo", std::nullopt},
        {"a space, not a tab", "    12 foo", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::tools::withoutCopiedLineNumbers(c.text), c.plain) << c.name;
}

TEST(LineNumbersOfARead, MustCountFromTheFirstLine) {
    using pelto::tools::withoutLineNumbers;
    EXPECT_EQ(withoutLineNumbers("     5\ta\n     6\tb", 5), "a\nb");
    EXPECT_EQ(withoutLineNumbers("     5\ta\n     6\tb", 4), std::nullopt);
    EXPECT_EQ(withoutLineNumbers("     5\ta\n     7\tb", 5), std::nullopt);
    // Only the tab that belongs to the prefix goes; a second one is the line's own indentation and
    // must survive.
    EXPECT_EQ(withoutLineNumbers("999999\ta\n1000000\t\tb", 999999), "a\n\tb");
    EXPECT_EQ(withoutLineNumbers("", 1), "");
    EXPECT_EQ(withoutLineNumbers("     1\ta\n", 1), std::nullopt);  // the empty piece after the break has none
}

}  // namespace
