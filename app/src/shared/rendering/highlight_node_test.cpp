/*
 * Checks the parser and both writers against trees built by hand. HTML that is accepted must give
 * exactly the expected nodes and come back from highlightHtml() character for character, so one
 * table covers reading and writing. HTML that is refused must give no tree.
 */
#include "shared/rendering/highlight_node.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

HighlightNode text(const char *value) { return HighlightNode{QString(), QString::fromUtf8(value), {}}; }
HighlightNode span(const char *className, HighlightNodes children) {
    return HighlightNode{QString::fromUtf8(className), QString(), std::move(children)};
}

TEST(HighlightNodes, ReadHighlightJsHtmlAndWriteItBackUnchanged) {
    struct Case {
        const char *html;
        HighlightNodes nodes;
    };
    const Case cases[] = {
        {"", {}},
        {"a &lt;b&gt; &amp; &quot;c&quot; &#x27;d&#x27;", {text("a <b> & \"c\" 'd'")}},
        {"<span class=\"hljs-keyword\">int</span> x;", {span("hljs-keyword", {text("int")}), text(" x;")}},
        {"<span class=\"hljs-function\"><span class=\"hljs-title function_\">f</span>()</span>",
         {span("hljs-function", {span("hljs-title function_", {text("f")}), text("()")})}},
        {"<span class=\"language-css\"></span>\n", {span("language-css", {}), text("\n")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html);
        const std::optional<HighlightNodes> parsed = parseHighlightHtml(QString::fromUtf8(c.html));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, c.nodes);
        EXPECT_EQ(highlightHtml(*parsed).toStdString(), c.html);
    }
    // Text inside nested spans joins in reading order: "x<", then "y", then "z". The < stays as it
    // is, because this is code and not markup.
    EXPECT_EQ(highlightText({span("a", {text("x<"), span("b", {text("y")})}), text("z")}), QStringLiteral("x<yz"));
}

TEST(HighlightNodes, RefuseHtmlHighlightJsDoesNotWrite) {
    // In order: a span left open, a close without an open, another element, an unknown entity, a
    // bare ampersand, a tag cut off before its >, and one close too many.
    for (const char *html : {"<span class=\"a\">open", "stray</span>", "<b>bold</b>", "a &nbsp; b", "a & b",
                             "<span class=\"a\"", "<span class=\"a\">x</span></span>"}) {
        SCOPED_TRACE(html);
        EXPECT_FALSE(parseHighlightHtml(QString::fromUtf8(html)));
    }
}

}  // namespace
}  // namespace pelto
