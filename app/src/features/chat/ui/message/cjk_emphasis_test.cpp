/*
 * Checks the CJK emphasis rules by rendering the same Markdown to HTML with the reply parser and
 * with the plain one. Where a run stands between a CJK letter and punctuation the two must differ,
 * and for other runs they must agree. The character tests behind that choice are checked directly
 * at the end.
 */
#include "features/chat/ui/message/cjk_emphasis.h"

#include <gtest/gtest.h>

#include "features/chat/ui/message/reply_markdown_parser.h"
#include "shared/markdown/markdown_html.h"
#include "shared/markdown/markdown_parser.h"

using namespace pelto;

namespace {

QString withCjkRules(const QString &markdown) { return markdownHtml(replyMarkdownParser().parse(markdown)); }
QString standard(const QString &markdown) { return markdownHtml(MarkdownParser().parse(markdown)); }

TEST(CjkEmphasis, RunsBesideCornerBracketsBetweenChineseLettersOpenAndClose) {
    const std::pair<QString, QString> delimiters[] = {{"**", "strong"}, {"__", "strong"}, {"*", "em"}, {"_", "em"}};
    for (const auto &[run, tag] : delimiters) {
        const QString markdown = "他說" + run + "「你好」" + run + "然後";
        EXPECT_EQ(withCjkRules(markdown), "<p>他說<" + tag + ">「你好」</" + tag + ">然後</p>\n") << run.toStdString();
        // By the standard rules the first run, after 說 and before 「, can only close, and the
        // second, after 」 and before 然, can only open, so they never pair.
        EXPECT_EQ(standard(markdown), "<p>" + markdown + "</p>\n") << "without the rule the run stays text";
    }
    // Other brackets and quotation marks of CJK text work the same way.
    EXPECT_EQ(withCjkRules("看**（注意）**了"), "<p>看<strong>（注意）</strong>了</p>\n");
    EXPECT_EQ(withCjkRules("見て**『本』**を"), "<p>見て<strong>『本』</strong>を</p>\n");
}

TEST(CjkEmphasis, OtherRunsAreJudgedAsCommonMarkSays) {
    const QString cases[] = {
        "中**文**字",   // between two CJK letters
        "中__文__字",   // intraword underscores stay text
        "「**」**」",   // between two punctuation marks
        "a**（x）**b",  // full-width punctuation beside a Latin letter
        "a_（x）_b",
        "**「引文」",  // at the start of the text
        "「引文」**",  // at the end
        "中**",        "**中", "Plain *English* and __strong__ text, snake_case_word and 2*3*4.",
    };
    // The expected HTML comes from the plain parser, so these cases demand no difference rather
    // than a fixed result.
    for (const QString &markdown : cases)
        EXPECT_EQ(withCjkRules(markdown), standard(markdown)) << markdown.toStdString();
}

TEST(CjkEmphasis, ClassifiesCharacters) {
    EXPECT_TRUE(isCjkCharacter(U'中'));
    EXPECT_TRUE(isCjkCharacter(U'「'));
    EXPECT_TRUE(isCjkCharacter(U'，'));
    EXPECT_TRUE(isCjkCharacter(U'한'));
    EXPECT_FALSE(isCjkCharacter(U'a'));
    // U+20000 is an ideograph too, but it lies above the last range tested, which ends at U+FFEF.
    EXPECT_FALSE(isCjkCharacter(U'\U00020000')) << "only the basic plane's blocks count";
    EXPECT_TRUE(isMarkdownPunctuation(U'「'));
    EXPECT_TRUE(isMarkdownPunctuation(U'!'));
    // This sign is above ASCII, so it is recognised by its Unicode symbol class and not by the
    // hand-written ranges.
    EXPECT_TRUE(isMarkdownPunctuation(U'£')) << "symbols count as punctuation";
    EXPECT_FALSE(isMarkdownPunctuation(U'中'));
    EXPECT_FALSE(isMarkdownPunctuation(U' '));
}

}  // namespace
