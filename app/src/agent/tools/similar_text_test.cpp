/*
 * Tests the search for a similar stretch, the messages built on it and the character pair measure
 * beneath both. A table of small files covers trimming, weighting, ties and the cases without a
 * result, and a file of 20,000 lines forces the search to go by votes. The messages are compared
 * whole, so a change of wording has to be made here too.
 */
#include "agent/tools/similar_text.h"

#include "agent/tools/character_pairs.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using pelto::tools::mostSimilarLines;
using pelto::tools::notFoundMessage;
using pelto::tools::SimilarStretch;

QString repeated(const QString &line, int times) {
    QStringList lines;
    for (int i = 0; i < times; ++i)
        lines << line;
    return lines.join(u'\n') + u'\n';
}

TEST(MostSimilarLines, FindsTheStretchTheModelMeant) {
    const QString alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct Case {
        const char *name;
        QString file;
        QString sought;
        std::optional<SimilarStretch> found;
    };
    const Case cases[] = {
        {"indentation and trailing blanks only", "a\n  foo(1);\n  bar(2);\nz\n", "foo(1);   \nbar(2);",
         SimilarStretch{2, 3, "  foo(1);\n  bar(2);"}},
        {"CRLF file", "a\r\n  foo(1);\r\nz", "foo(1);", SimilarStretch{2, 2, "  foo(1);"}},
        {"one line reworded", "int answer() {\n    return 42;\n}\n", "int answer() {\n    return 41;\n}",
         SimilarStretch{1, 3, "int answer() {\n    return 42;\n}"}},
        {"a long line outweighs a short one", alphabet + "\nxy\n", alphabet + "\nqq",
         SimilarStretch{1, 2, alphabet + "\nxy"}},
        {"a short line cannot carry a long one", "xy\n" + alphabet + "\n", "xy\nQWERTYUIOPASDFGHJKLZXCVBNM", {}},
        {"more lines than the file", "a\nb\n", "a\nb\nc", {}},
        {"nothing sought", "a\nb\n", "", {}},
        {"two equal stretches: the earlier", "x\nfoo(a, b)\ny\nfoo(a, b)\n", "foo(a, c)",
         SimilarStretch{2, 2, "foo(a, b)"}},
        {"short lines in a small file", repeated("}", 10), "}\n}\n}", SimilarStretch{1, 3, "}\n}\n}"}},
        // 10,001 lines: too many starts to score them all, and closing braces cast no votes.
        {"short lines in a large file", repeated("}", 10001), "}\n}\n}", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mostSimilarLines(c.file, c.sought), c.found) << c.name;
}

TEST(MostSimilarLines, InALargeFileLooksWhereALongerLineOccurs) {
    QStringList lines;
    // With 3 sought lines this file has 19,998 starts, or 59,994 comparisons, so scoring them all
    // is ruled out and the vote must find the place.
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("value_%1 = compute(%1);").arg(i);
    lines[12000] = "    if (ready) {";
    lines[12001] = "        launch(rocket, 10);";
    lines[12002] = "    }";
    const QString file = lines.join(u'\n');
    // Only the first line occurs as it is; the other two are reworded or short.
    const auto found = mostSimilarLines(file, "if (ready) {\n    launch(rocket, 9);\n}");
    // The first line alone votes for this start. In the score the first and last lines bring 15 of
    // a total weight of 34, and the reworded middle one about 16.3 of its 19, which makes roughly
    // 0.92.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, 12001);
    EXPECT_EQ(found->last, 12003);
}

TEST(NotFoundMessage, QuotesShortStretchesAndNamesLongOnes) {
    EXPECT_EQ(notFoundMessage("a\nb\n", "zzz", "/p/x.txt"),
              "`oldString` isn't in /p/x.txt. Read the file again and copy the text exactly, including whitespace.");
    // The fourth argument replaces the default subject of the sentence, and a stretch of one line
    // is named "line", not "lines".
    EXPECT_EQ(notFoundMessage("a\n  foo(1);\nb\n", "foo(1);", "/p/x.txt", "The hunk's text"),
              "The hunk's text isn't in /p/x.txt. The most similar text in it, at line 2, is:\n```\n  foo(1);\n```\n"
              "If that's the text you meant, copy it exactly, including whitespace; otherwise read the file again.");
    EXPECT_EQ(notFoundMessage("a\n  foo(1);\n  bar(2);\n", "foo(1);\nbar(2);", "/p/x.txt"),
              "`oldString` isn't in /p/x.txt. The most similar text in it, at lines 2\u20133, is:\n```\n  foo(1);\n"
              "  bar(2);\n```\nIf that's the text you meant, copy it exactly, including whitespace; otherwise read "
              "the file again.");

    // Each line alone would fit the limit for quoting; the two with their line break make 5,001
    // characters and don't.
    const QString longLine(2500, u'x');
    EXPECT_EQ(notFoundMessage("a\n" + longLine + "\n" + longLine + "\n", longLine + "\n" + longLine, "/p/x.txt"),
              "`oldString` isn't in /p/x.txt. The most similar text in it is at lines 2\u20133; read those lines again "
              "and copy the text exactly, including whitespace.");
}

TEST(CharacterPairs, MeasureSimilarityOverNeighbouringCharacters) {
    using pelto::tools::characterPairs;
    using pelto::tools::dice;
    EXPECT_TRUE(characterPairs(u"a").empty());
    // Each pair packs two neighbouring UTF-16 units into one number, the first in the upper half:
    // 0x61 is `a`, 0x62 is `b`.
    EXPECT_EQ(characterPairs(u"aba"), (std::vector<quint32>{0x610062, 0x620061}));
    // Seven pairs are common to the 8 of one word and the 9 of the other: 2 * 7 / (8 + 9).
    EXPECT_DOUBLE_EQ(dice(characterPairs(u"componets"), characterPairs(u"components")), 14.0 / 17.0);
    // A repeated pair counts as often as it occurs on both sides: `aaaa` has three, `aa` has one,
    // so one is shared, giving 2 * 1 / (3 + 1).
    EXPECT_DOUBLE_EQ(dice(characterPairs(u"aaaa"), characterPairs(u"aa")), 2.0 / 4.0);
    // Without pairs even equal texts score 0, which is why `mostSimilarLines` tests for equality
    // first.
    EXPECT_DOUBLE_EQ(dice(characterPairs(u"a"), characterPairs(u"a")), 0.0);
}

}  // namespace
