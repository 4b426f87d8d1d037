/*
 * Checks hunk placement at three depths: normalizedLine on one string, seekLines on bare lists of
 * lines and applyChunks on whole texts. The applyChunks rows are written as patch text and go
 * through parsePatch first, so they also rely on the parser for anchors, kept lines and patch line
 * numbers. Hunks that fit are judged by the whole resulting text, hunks that don't by the whole
 * error sentence, so rewording a message means changing it here too.
 */
#include "agent/tools/hunk_seeker.h"

#include "agent/tools/file_tool_error.h"
#include "agent/tools/patch_parser.h"

#include <gtest/gtest.h>
#include <variant>

namespace {

using pelto::tools::LinesFound;
using pelto::tools::MatchLevel;
using pelto::tools::seekLines;

// Index and level are compared together, so the right place found at the wrong level still fails.
TEST(SeekLines, PrefersTheStrictestLevelThenTheEarliestPlace) {
    struct Case {
        const char *name;
        QStringList file;
        QStringList pattern;
        qsizetype from;
        bool endOfFile;
        std::optional<LinesFound> found;
    };
    const Case cases[] = {
        {"exact, earliest", {"a", "b", "a", "b"}, {"a", "b"}, 0, false, LinesFound{0, MatchLevel::exact}},
        {"from a later line", {"a", "b", "a", "b"}, {"a", "b"}, 1, false, LinesFound{2, MatchLevel::exact}},
        {"exact later beats loose earlier",
         {"a  ", "b", "a", "b"},
         {"a", "b"},
         0,
         false,
         LinesFound{2, MatchLevel::exact}},
        {"trailing blanks", {"x", "a \t", "b"}, {"a", "b  "}, 0, false, LinesFound{1, MatchLevel::trimEnd}},
        {"blanks at both ends", {"x", "  a", "\tb"}, {"a", "b"}, 0, false, LinesFound{1, MatchLevel::trim}},
        {"typographic file",
         {"say \u201chi\u201d \u2014 it\u2019s\u00a0ok"},
         {"say \"hi\" - it's ok"},
         0,
         false,
         LinesFound{0, MatchLevel::normalised}},
        {"typographic hunk", {"  a - b"}, {"a \u2212 b\u3000"}, 0, false, LinesFound{0, MatchLevel::normalised}},
        {"end of file goes first", {"}", "x", "}"}, {"}"}, 0, true, LinesFound{2, MatchLevel::exact}},
        {"end of file only within its level", {"}", "x", " }"}, {"}"}, 0, true, LinesFound{0, MatchLevel::exact}},
        {"empty pattern", {"a"}, {}, 1, false, LinesFound{1, MatchLevel::exact}},
        {"longer than the file", {"a"}, {"a", "b"}, 0, false, std::nullopt},
        {"no room after the start", {"a", "b"}, {"a", "b"}, 1, false, std::nullopt},
        {"nowhere", {"a", "b"}, {"c"}, 0, false, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(seekLines(c.file, c.pattern, c.from, c.endOfFile), c.found) << c.name;
}

std::vector<pelto::tools::PatchChunk> hunksOf(const QString &body) {
    const auto ops = pelto::tools::parsePatch("*** Begin Patch\n*** Update File: f\n" + body + "\n*** End Patch");
    return std::get<pelto::tools::UpdateOp>(ops.front()).chunks;
}

// Ends the errors about a hunk's text; the error about a missing anchor does not carry it.
const QString notFoundTail =
    " The unchanged and `-` lines of a hunk are the file's lines as they are, in order, after "
    "the hunks before it.";

TEST(ApplyChunks, AppliesHunksWhereTheyAreFoundAndKeepsTheFilesForm) {
    struct Case {
        const char *name;
        QString file;
        QString hunks;
        QString result;
    };
    // With the closing blank line, `-a`, `+A` first seeks `a` followed by a blank, which the file
    // a, b lacks, and then `a` alone. Where the file does have a blank line, as in a, blank, b,
    // the first try matches it and `c` lands before it. In the row with two `x` lines, the anchor
    // `g()` at index 2 moves the search to index 3, past the `x` at index 1.
    const Case cases[] = {
        {"replace", "a\nb\nc\n", "@@\n a\n-b\n+B", "a\nB\nc\n"},
        {"closing blank line the file lacks", "a\nb", "@@\n-a\n+A\n", "A\nb"},
        {"added lines and a closing blank line the file lacks", "a\nb\n", "@@\n+c\n", "a\nb\nc\n"},
        {"the same after an anchor", "a\nb\n", "@@ a\n+c\n", "a\nc\nb\n"},
        {"a closing blank line the file has", "a\n\nb\n", "@@\n+c\n", "a\nc\n\nb\n"},
        {"added lines without anchor append", "a\nb\n", "@@\n+c", "a\nb\nc\n"},
        {"added lines after their anchor", "a\nb\nc\n", "@@ a\n+x", "a\nx\nb\nc\n"},
        {"two appends keep patch order", "a\nb\n", "@@\n+x\n@@\n+y", "a\nb\nx\ny\n"},
        {"insert, then replace right after", "a\nb\n", "@@ a\n+x\n@@\n-b\n+B", "a\nx\nB\n"},
        {"anchor narrows the search", "f()\n  x\ng()\n  x\n", "@@ g()\n-  x\n+  y", "f()\n  x\ng()\n  y\n"},
        {"end of file marker", "}\nx\n}\n", "@@\n-}\n+};\n*** End of File", "}\nx\n};\n"},
        {"loose match keeps unchanged lines", "x = \"a\";\ny = 1;\n", "@@\n x = \u201ca\u201d;\n-y = 1;\n+y = 2;",
         "x = \"a\";\ny = 2;\n"},
        {"stricter match later wins", "a \u2014 b\nz\na - b\nz\n", "@@\n-a - b\n+c", "a \u2014 b\nz\nc\nz\n"},
        {"CRLF on every line", "a\r\nb\r\n", "@@\n a\n+x\n b", "a\r\nx\r\nb\r\n"},
        {"any CRLF makes every line CRLF", "a\r\nb\nc", "@@\n-c\n+C", "a\r\nb\r\nC"},
        {"no final line break stays so", "a\nb", "@@\n-b\n+c", "a\nc"},
        {"empty file gains a final break", "", "@@\n+a\n+b", "a\nb\n"},
        {"emptied file", "a\n", "@@\n-a", ""},
    };
    for (const Case &c : cases) {
        // Catching inside the loop reports a refused hunk under its row's name and lets the
        // remaining rows run.
        try {
            EXPECT_EQ(pelto::tools::applyChunks(c.file, hunksOf(c.hunks), "/p/f"), c.result) << c.name;
        } catch (const pelto::tools::FileToolError &error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

TEST(ApplyChunks, RefusesHunksItCannotPlace) {
    struct Case {
        const char *name;
        QString file;
        QString hunks;
        QString sentence;
    };
    const Case cases[] = {
        {"unified hunk header as anchor", "a\nb\n", "@@ -1,2 +1,2 @@\n-a\n+A",
         "Patch line 3: `@@ -1,2 +1,2 @@` isn't a line of /p/f after the hunks before it. Read the file again and "
         "copy the line exactly."},
        {"hunks out of file order", "a\nb\nc\n", "@@\n-c\n+C\n@@\n-a\n+A",
         "Patch line 6: The hunk's text isn't in /p/f. The most similar text in it, at line 1, is:\n```\na\n```\n"
         "If that's the text you meant, copy it exactly, including whitespace; otherwise read the file again." +
             notFoundTail},
        {"quoted without carriage returns", "one\r\ntwo\r\n", "@@\n-twoo\n+2",
         "Patch line 3: The hunk's text isn't in /p/f. The most similar text in it, at line 2, is:\n```\ntwo\n```\n"
         "If that's the text you meant, copy it exactly, including whitespace; otherwise read the file again." +
             notFoundTail},
        {"nothing similar", "a\n", "@@\n-zzz\n+y\n",
         "Patch line 3: The hunk's text isn't in /p/f. Read the file again and copy the text exactly, including "
         "whitespace." +
             notFoundTail},
    };
    for (const Case &c : cases) {
        try {
            pelto::tools::applyChunks(c.file, hunksOf(c.hunks), "/p/f");
            // Reached only when applyChunks returned without throwing. ADD_FAILURE records the row
            // and the loop goes on.
            ADD_FAILURE() << c.name << ": applied";
        } catch (const pelto::tools::FileToolError &error) {
            // Converted to std::string so that a mismatch prints as readable text.
            EXPECT_EQ(error.message().toStdString(), c.sentence.toStdString()) << c.name;
        }
    }
}

TEST(NormalizedLine, MakesTypographyPlainAndTrims) {
    // The no-break spaces at the ends become plain and are trimmed away, while the thin space
    // before `c` stays as an ordinary space. Both dash characters become `-`, one for one.
    EXPECT_EQ(pelto::tools::normalizedLine(u"\u00a0\u2018a\u2019\u2010\u2015\u201cb\u201f\u2009c\u202f "),
              "'a'--\"b\" c");
}

}  // namespace
