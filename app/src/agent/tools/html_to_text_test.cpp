/*
 * Small pages and the exact text expected from them pin down the HTML conversion, the title
 * lookup, the line tidying and the link resolution. The tests share only the base address, so rows
 * can be added or moved freely. Page text and titles are compared whole, which means a stray blank
 * or an extra line break in the output fails a row.
 */
#include "agent/tools/html_to_text.h"

#include <gtest/gtest.h>

using namespace pelto::tools;

namespace {

// Relative addresses lose the last path segment of this one: `x` becomes /guide/x and
// `../api/index.html` becomes /api/index.html, while `/a` starts at the host. Changing the path
// changes the expected links below.
const QUrl kBase("https://docs.example.org/guide/start.html");

TEST(HtmlToText, ConvertsPages) {
    const struct {
        const char *name;
        const char *html;
        const char *text;
    } cases[] = {
        {"pre with code keeps spacing and has no backticks", "<p>Run:</p><pre><code>make  all\n  install</code></pre>",
         "Run:\n\n```\nmake  all\n  install\n```"},
        {"inline code", "<p>Call <code>init()</code> first.</p>", "Call `init()` first."},
        {"nested pre counts depth", "<pre>a<pre>b</pre>c</pre></pre>d", "```\nabc\n```\nd"},
        {"fragment link gives its text", "<a href=\"#top\">Top</a>", "Top"},
        {"javascript link gives its text", "<a href=' JavaScript:void(0)'>Run</a>", "Run"},
        {"relative link resolved against the base", "<a href=\"../api/index.html\">API</a>",
         "[API](https://docs.example.org/api/index.html)"},
        {"unquoted href, entity in it", "<a class=x href=/a?b=1&amp;c=2>Q</a>",
         "[Q](https://docs.example.org/a?b=1&c=2)"},
        {"link text is trimmed", "<a href=\"x\">  <b>Bold</b>  </a>", "[Bold](https://docs.example.org/guide/x)"},
        {"link without text gives nothing", "a<a href=\"x\"><img src=y></a>b", "ab"},
        {"link without href gives its text", "<a name=n>Anchor</a>", "Anchor"},
        {"nested links", "<a href=o>out <a href=i>in</a></a>",
         "[out [in](https://docs.example.org/guide/i)](https://docs.example.org/guide/o)"},
        {"stray end of link", "</a>text", "text"},
        {"quoted > inside attributes", "<p title=\"a > b\">x</p><p data-q='>'>y</p>", "x\n\ny"},
        {"entities decoded once", "&amp;lt; &#x1F600; &#65;&#0; &foo; &AMP; &nbsp;|&hellip;",
         "&lt; \U0001F600 A&#0; &foo; & |\u2026"},
        {"missing end of head keeps the body", "<html><head><title>T</title><body><p>Kept</p></body></html>", "Kept"},
        {"skipped elements", "<script>if (a < b) {}</script><style>p{}</style>x<svg/>y<noscript>n</noscript>", "xy"},
        {"unclosed skipped element drops the rest", "a<script>b", "a"},
        {"comments and declarations", "<!DOCTYPE html><!-- <p>hidden</p> -->v<?xml x?>w", "vw"},
        {"headings and lists", "<h2>Setup</h2><ul><li>One</li><li>Two</li></ul>", "## Setup\n\n- One\n- Two"},
        {"table cells", "<table><tr><th>A</th><td>1</td></tr></table>", "| A | 1"},
        {"blank runs become one blank line", "<p>a</p>\n\n<br><br><br><p>b</p>", "a\n\nb"},
        {"not a tag", "1 < 2 and 3 > 2; <1> <a", "1 < 2 and 3 > 2; <1> <a"},
    };
    // The trace names the row in a failure, since every row shares the same EXPECT line. Both
    // sides go through fromUtf8 because some literals hold characters beyond ASCII.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(htmlToText(QString::fromUtf8(c.html), kBase).text, QString::fromUtf8(c.text));
    }
}

// Whitespace runs inside a title collapse to one space, and a blank or unclosed title is nullopt,
// not an empty string.
TEST(HtmlToText, ReadsTheTitle) {
    const struct {
        const char *html;
        std::optional<QString> title;
    } cases[] = {
        {"<TITLE lang=en>\n  Fish &amp;\tChips </title>", QStringLiteral("Fish & Chips")},
        {"<title>   </title>", std::nullopt},
        {"<title>never closed", std::nullopt},
        {"<p>none</p>", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(htmlToText(QString::fromUtf8(c.html), kBase).title, c.title) << c.html;
}

TEST(HtmlToText, TidyKeepsFencedLines) {
    // Outside the fence `  a  ` loses both margins and two blank lines become one; inside it `  x
    // ` loses only its trailing blanks.
    EXPECT_EQ(tidyText(u"\n\n  a  \n\n\n b\n```\n  x  \n\n  y\n```\n\n"), "a\n\nb\n```\n  x\n\n  y\n```");
}

TEST(HtmlToText, ResolvesLinks) {
    EXPECT_EQ(resolveLink(u"", kBase), std::nullopt);
    EXPECT_EQ(resolveLink(u"#x", kBase), std::nullopt);
    EXPECT_EQ(resolveLink(u"JAVASCRIPT:alert(1)", kBase), std::nullopt);
    // An address starting with `//` takes just the scheme from the base, and its space comes back
    // percent-encoded.
    EXPECT_EQ(resolveLink(u"//cdn.example.org/a b", kBase), "https://cdn.example.org/a%20b");
    EXPECT_EQ(resolveLink(u"http://[bad", kBase), std::nullopt);
}

}  // namespace
