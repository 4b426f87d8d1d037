/*
 * Checks that text becomes a Markdown quote line by line, and that a finished quote lands in a
 * draft as a paragraph of its own with the caret placed behind it.
 */
#include "features/chat/ui/message/markdown_quote.h"

#include <gtest/gtest.h>

using namespace pelto;

namespace {

TEST(MarkdownQuote, QuotesLinesKeepingLeadingAndDroppingTrailingBlanks) {
    EXPECT_EQ(markdownQuote("a"), "> a");
    // Blank lines inside the text stay as a bare ">", without a trailing space, and the spaces
    // after "code" are dropped while its indent is kept.
    EXPECT_EQ(markdownQuote("\n\n   code  \n\nmore\n\n"), ">    code\n>\n> more");
    EXPECT_EQ(markdownQuote("one\r\ntwo\t"), "> one\n> two");
    EXPECT_EQ(markdownQuote(" \n\t\n  "), "");
    EXPECT_EQ(markdownQuote(""), "");
}

TEST(MarkdownQuote, InsertsTheQuoteOnItsOwnLinesWithTheCaretAfterIt) {
    struct Case {
        const char *name;
        QuotedText before;
        QuotedText after;
    };
    // The numbers are selection start and end. "Hello", two line feeds, "> a" and two more make 5
    // + 2 + 3 + 2 = 12, the caret's place.
    const Case cases[] = {
        {"empty composer", {"", -1, -1}, {"> a\n\n", 5, 5}},
        {"text, caret at the end", {"Hello", 5, 5}, {"Hello\n\n> a\n\n", 12, 12}},
        {"trailing spaces go", {"Hello  ", 7, 7}, {"Hello\n\n> a\n\n", 12, 12}},
        {"one line feed gets one more", {"Hello\n", 6, 6}, {"Hello\n\n> a\n\n", 12, 12}},
        {"a blank line already there", {"Hello\n\n", 7, 7}, {"Hello\n\n> a\n\n", 12, 12}},
        {"caret inside the text", {"one two", 4, 4}, {"one\n\n> a\n\ntwo", 10, 10}},
        {"selection replaced", {"one two", 0, 3}, {"> a\n\ntwo", 5, 5}},
        {"no selection goes to the end", {"x", -1, -1}, {"x\n\n> a\n\n", 8, 8}},
        {"one line feed after the caret is absorbed", {"a\n\nb", 1, 1}, {"a\n\n> a\n\n\nb", 8, 8}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(insertQuote(c.before, "> a"), c.after) << c.name;
}

}  // namespace
