/*
 * Parses short replies with the complete reply parser, so the math rules are checked together with
 * emphasis, code spans, links, quotes and lists. Inline cases compare the whole HTML of a reply.
 * Block cases first read the attributes of the parsed node and then use HTML to check what
 * surrounds a block.
 */
#include "features/chat/ui/message/math_markdown.h"

#include <gtest/gtest.h>

#include "features/chat/ui/message/reply_markdown_parser.h"
#include "shared/markdown/markdown_html.h"

using namespace pelto;

namespace {

QString html(const QString &markdown) { return markdownHtml(replyMarkdownParser().parse(markdown)); }

// The three values go in through one arg() call, so a "%1" inside the TeX would not be replaced
// again. They are inserted as given, without HTML escaping.
QString inlineMath(const QString &tex, const QString &source, bool display) {
    return QStringLiteral("<math-inline tex=\"%1\" source=\"%2\" display=\"%3\"></math-inline>")
        .arg(tex, source, display ? "true" : "false");
}

TEST(MathMarkdown, FindsInlineMathAndLeavesPricesAndEscapesAsText) {
    struct Case {
        const char *name;
        QString markdown;
        QString html;
    };
    // In "$5 and $6" the first dollar finds no closer, because the next one follows a space and
    // stands before a digit. "Pay $5, get $x$" fails at its first dollar for the space alone, and
    // the search goes on to the pair around x. In "$a`b$`" the dollar comes first, so the math is
    // taken before the backtick can open a code span.
    const Case cases[] = {
        {"single dollars: text style", "a $x^2$ b", "<p>a " + inlineMath("x^2", "$x^2$", false) + " b</p>\n"},
        {"double dollars in a sentence: display style", "a $$ y $$ b",
         "<p>a " + inlineMath("y", "$$ y $$", true) + " b</p>\n"},
        {"parentheses: text style", "a \\(z\\) b", "<p>a " + inlineMath("z", "\\(z\\)", false) + " b</p>\n"},
        {"brackets in a sentence: display style", "a \\[w\\] b",
         "<p>a " + inlineMath("w", "\\[w\\]", true) + " b</p>\n"},
        {"two prices stay text", "It costs $5 and $6 today.", "<p>It costs $5 and $6 today.</p>\n"},
        {"a price before math", "Pay $5, get $x$", "<p>Pay $5, get " + inlineMath("x", "$x$", false) + "</p>\n"},
        {"no white space after the opener", "a $ x$ b", "<p>a $ x$ b</p>\n"},
        {"no white space before the closer", "a $x $ b", "<p>a $x $ b</p>\n"},
        {"no digit after the closer", "$x$5", "<p>$x$5</p>\n"},
        {"an escaped dollar is text", "a \\$x$ b", "<p>a $x$ b</p>\n"},
        {"an escaped dollar inside math stays in the TeX", "$a\\$b$",
         "<p>" + inlineMath("a\\$b", "$a\\$b$", false) + "</p>\n"},
        {"code spans keep their dollars", "`$x$`", "<p><code>$x$</code></p>\n"},
        {"math takes what looks like code", "$a`b$`", "<p>" + inlineMath("a`b", "$a`b$", false) + "`</p>\n"},
        {"math inside emphasis", "**$x$**", "<p><strong>" + inlineMath("x", "$x$", false) + "</strong></p>\n"},
        {"math over a line break", "a $x\ny$ b", "<p>a " + inlineMath("x\ny", "$x\ny$", false) + " b</p>\n"},
        {"a link's destination is the link's", "[l](\\(x\\))", "<p><a href=\"(x)\">l</a></p>\n"},
        {"malformed TeX keeps its source", "$\\frac{1}{$",
         "<p>" + inlineMath("\\frac{1}{", "$\\frac{1}{$", false) + "</p>\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(html(c.markdown), c.html) << c.name;
}

TEST(MathMarkdown, MathBlocksRunToTheLineEndingInTheirCloser) {
    struct Case {
        const char *name;
        QString markdown;
        QString tex;
        QString source;
    };
    // Only the end of a line is compared with the closer. "$$ a $$ b" ends in "b", so the block
    // goes on to "c $$" and the inner dollars become part of the TeX. The TeX is trimmed at both
    // ends, while the source keeps the delimiters and even the indent before the opener.
    const Case cases[] = {
        {"dollar block", "$$\na\n\nb\n$$", "a\n\nb", "$$\na\n\nb\n$$"},
        {"one line", "$$ x $$", "x", "$$ x $$"},
        {"text after the closer keeps it open", "$$ a $$ b\nc $$", "a $$ b\nc", "$$ a $$ b\nc $$"},
        {"brackets close only on a bracket", "\\[\nx\n$$\n\\]", "x\n$$", "\\[\nx\n$$\n\\]"},
        {"unclosed takes the rest", "$$\nx\n\nnext", "x\n\nnext", "$$\nx\n\nnext"},
        {"indented up to three spaces", "   $$\nx\n$$", "x", "   $$\nx\n$$"},
    };
    for (const Case &c : cases) {
        const MarkdownNode body = replyMarkdownParser().parse(c.markdown);
        // A fatal check, because front() below needs a child; failing here ends the whole test and
        // not just this case.
        ASSERT_EQ(body.children.size(), 1u) << c.name;
        const MarkdownNode &block = body.children.front();
        EXPECT_TRUE(block.isElement(u"math-block")) << c.name;
        EXPECT_EQ(mathOf(block).tex, c.tex) << c.name;
        EXPECT_EQ(mathOf(block).source, c.source) << c.name;
        EXPECT_EQ(block.attribute(u"display"), "true") << c.name;
    }

    // A block interrupts a paragraph, lives inside containers, and ends before what follows it.
    EXPECT_EQ(html("text\n$$\nx\n$$\nafter"),
              "<p>text</p>\n<math-block tex=\"x\" source=\"$$\nx\n$$\" display=\"true\"></math-block>\n"
              "<p>after</p>\n");
    // The quote markers are removed before the block sees its lines, so the source holds "$$", "a"
    // and "$$" without "> ".
    EXPECT_EQ(html("> $$\n> a\n> $$"),
              "<blockquote>\n<math-block tex=\"a\" source=\"$$\na\n$$\" display=\"true\"></math-block>\n"
              "</blockquote>\n");
    // Here the opening line also ends in the closer, so the block is complete within the list
    // item's single line.
    EXPECT_EQ(html("- $$ x $$"),
              "<ul>\n<li>\n<math-block tex=\"x\" source=\"$$ x $$\" display=\"true\">"
              "</math-block>\n</li>\n</ul>\n");
    // Four spaces make code, and a fence keeps its dollars.
    EXPECT_EQ(html("    $$\n    x"), "<pre><code>$$\nx\n</code></pre>\n");
    EXPECT_EQ(html("```\n$$\nx\n$$\n```"), "<pre><code>$$\nx\n$$\n</code></pre>\n");
    // An arrow inside the TeX does not end the block early.
    EXPECT_EQ(mathOf(replyMarkdownParser().parse("$$\na --> b\n$$").children.front()).tex, "a --> b");
}

}  // namespace
