/*
 * Tests the built-in themes and the style sheet parser through forBrightness, fromCss, format and
 * runs. The colours expected of the built-in themes are written out, so a changed sheet needs
 * matching changes here. Precedence is tested on a small inline sheet whose rules collide on
 * purpose.
 */
#include "shared/rendering/syntax_theme.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using Brightness = SyntaxTheme::Brightness;

// Asks for the property first, since an unset foreground would read as black; an empty string thus
// means that no rule gave a colour.
QString colourOf(const QTextCharFormat &format) {
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color().name() : QString();
}

TEST(SyntaxTheme, GivesHighlightJsThemeColoursByClassAndNesting) {
    struct Case {
        Brightness brightness;
        QStringList classes;  // outermost first
        const char *colour;   // empty: the code's own colour
        bool italic;
        bool bold;
    };
    // The last two cases hold the same two classes in opposite order and expect different colours,
    // because the last compound of a selector has to match the innermost span.
    const Case cases[] = {
        {Brightness::light, {"hljs-keyword"}, "#d73a49", false, false},
        {Brightness::light, {"hljs-title class_"}, "#6f42c1", false, false},
        {Brightness::light, {"hljs-section"}, "#005cc5", false, true},
        {Brightness::light, {"hljs-params"}, "", false, false},
        {Brightness::light, {"hljs-no-such-class"}, "", false, false},
        {Brightness::light, {"hljs-function", "hljs-params"}, "", false, false},
        {Brightness::dark, {"hljs-comment"}, "#5c6370", true, false},
        // Joined classes: a class name's title differs from a plain one.
        {Brightness::dark, {"hljs-title"}, "#61aeee", false, false},
        {Brightness::dark, {"hljs-title class_"}, "#e6c07b", false, false},
        {Brightness::dark, {"hljs-title function_"}, "#61aeee", false, false},
        // Nesting: a title anywhere inside a class span, and a string inside a meta span.
        {Brightness::dark, {"hljs-class", "hljs-params", "hljs-title"}, "#e6c07b", false, false},
        {Brightness::dark, {"hljs-meta", "hljs-string"}, "#98c379", false, false},
        {Brightness::dark, {"hljs-string", "hljs-meta"}, "#61aeee", false, false},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as all cases share the same checks.
        SCOPED_TRACE(c.classes.join(u'/').toStdString());
        const QTextCharFormat format = SyntaxTheme::forBrightness(c.brightness).format(c.classes);
        EXPECT_EQ(colourOf(format), QString::fromLatin1(c.colour));
        EXPECT_EQ(format.fontItalic(), c.italic);
        EXPECT_EQ(format.fontWeight() == QFont::Bold, c.bold);
    }
    const SyntaxTheme &light = SyntaxTheme::forBrightness(Brightness::light);
    const SyntaxTheme &dark = SyntaxTheme::forBrightness(Brightness::dark);
    EXPECT_EQ(light.foreground().name(), QStringLiteral("#24292e"));
    EXPECT_EQ(light.background().name(), QStringLiteral("#ffffff"));
    EXPECT_EQ(dark.foreground().name(), QStringLiteral("#abb2bf"));
    EXPECT_EQ(dark.background().name(), QStringLiteral("#282c34"));
    // Atom One Dark underlines links; code blocks do not.
    EXPECT_EQ(colourOf(dark.format({"hljs-link"})), QStringLiteral("#61aeee"));
    // The colour checked above shows that the link rule still applies and that its underline alone
    // is gone.
    EXPECT_FALSE(dark.format({"hljs-link"}).fontUnderline());
}

TEST(SyntaxTheme, LetsTheMostSpecificThenTheLatestRuleWin) {
    // The two .a rules have specificity 1, while .a.b and .x .a have 2. The stable sort therefore
    // puts the .a rules first, in sheet order, and merges the other two after them.
    const SyntaxTheme theme = SyntaxTheme::fromCss(QStringLiteral(R"(
        pre code.hljs { color: #111111 }
        .a.b { color: #00ff00 } /* more specific, though earlier */
        .a { color: #ff0000; font-weight: 700 }
        .a { color: #0000ff }
        .x .a { font-style: italic }
        .hljs { color: #222222; background: #333333 }
    )"));
    EXPECT_EQ(colourOf(theme.format({"a"})), QStringLiteral("#0000ff"));
    // Bold comes from the earlier .a rule: the later one replaces the colour but sets no weight.
    EXPECT_EQ(theme.format({"a"}).fontWeight(), QFont::Bold);
    // The order of classes within an attribute does not matter, so "b a" meets .a.b.
    EXPECT_EQ(colourOf(theme.format({"b a"})), QStringLiteral("#00ff00"));
    EXPECT_FALSE(theme.format({"a"}).fontItalic());
    // The y span lies between x and a; a nested selector accepts ancestors at any distance.
    EXPECT_TRUE(theme.format({"x", "y", "a"}).fontItalic());
    EXPECT_EQ(theme.foreground().name(), QStringLiteral("#222222"));
    EXPECT_EQ(theme.background().name(), QStringLiteral("#333333"));
}

TEST(SyntaxTheme, TurnsNodesIntoRunsThatHoldTheWholeCode) {
    const SyntaxTheme &light = SyntaxTheme::forBrightness(Brightness::light);
    // Each node lists its class, its text and its children, so a span's text sits in a child node
    // without a class.
    const HighlightNodes nodes = {
        {"hljs-keyword", {}, {{{}, "int", {}}}}, {{}, " x = ", {}},
        {"hljs-params", {}, {{{}, "(", {}}}},  // takes the code's own style, like the text around it
        {"hljs-number", {}, {{{}, "1", {}}}},    {"hljs-number", {}, {{{}, "2", {}}}},
    };
    const std::vector<SyntaxRun> runs = light.runs(nodes);
    // Five top nodes give three runs: the keyword, then " x = " with the unstyled "(", then the
    // two numbers.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, QStringLiteral("int"));
    EXPECT_EQ(colourOf(runs[0].format), QStringLiteral("#d73a49"));
    EXPECT_EQ(runs[1].text, QStringLiteral(" x = ("));
    EXPECT_EQ(colourOf(runs[1].format), QString());
    EXPECT_EQ(runs[2].text, QStringLiteral("12"));
    EXPECT_EQ(colourOf(runs[2].format), QStringLiteral("#005cc5"));
}

}  // namespace
}  // namespace pelto
