/*
 * Pins down the code block rules at their edges: the exact line count at which code collapses, the
 * file name for each kind of language id, and which languages give a preview page. Inputs are
 * small literals or numbered lines, so a wrong cut shows up as a wrong last number.
 */
#include "features/chat/ui/message/code_block.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pelto;

namespace {

// numberedLines(3, true) gives "1\n2\n3\n", and without the final break "1\n2\n3".
QString numberedLines(int count, bool finalBreak) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString::number(i));
    return lines.join(u'\n') + (finalBreak ? QStringLiteral("\n") : QString());
}

TEST(CodeBlock, CollapsesFromSixtyOneLinesToThirty) {
    EXPECT_EQ(collapsedCode(numberedLines(60, false)), std::nullopt) << "59 line breaks";
    EXPECT_EQ(collapsedCode(numberedLines(60, true)), std::nullopt) << "the 60th break ends the text";
    // 61 lines have 60 breaks with "61" after the last one, the shortest numbered text that
    // collapses. The result ends at "30" with no break after it.
    EXPECT_EQ(collapsedCode(numberedLines(61, false)), numberedLines(30, false));
    EXPECT_EQ(collapsedCode(numberedLines(61, true)), numberedLines(30, false));
    EXPECT_EQ(collapsedCode(numberedLines(500, false)), numberedLines(30, false));
    // Blank lines count like any others: the 30th break is at index 29, so 29 breaks remain, which
    // are 30 empty lines.
    EXPECT_EQ(collapsedCode(QString(70, u'\n') + u'x'), QString(29, u'\n'));
    EXPECT_EQ(collapsedCode(""), std::nullopt);

    EXPECT_EQ(codeLineCount(numberedLines(61, false)), 61);
    EXPECT_EQ(codeLineCount(""), 0);
    // A final break counts as opening one more, empty line.
    EXPECT_EQ(codeLineCount("x\n"), 2);
}

TEST(CodeBlock, SuggestsAFileNameForTheLanguage) {
    // Covers the empty id, mixed case, several ids that share one extension, and an id missing
    // from the table, which falls back to "txt".
    const std::pair<QString, QString> cases[] = {
        {"", "snippet.txt"},         {"Dockerfile", "Dockerfile"},  {"DOCKERFILE", "Dockerfile"},
        {"make", "Makefile"},        {"Makefile", "Makefile"},      {"C#", "snippet.cs"},
        {"c++", "snippet.cpp"},      {"Python", "snippet.py"},      {"golang", "snippet.go"},
        {"mermaid", "snippet.mmd"},  {"latex", "snippet.tex"},      {"zsh", "snippet.sh"},
        {"objectivec", "snippet.m"}, {"brainfuck", "snippet.txt"},  {"yml", "snippet.yml"},
        {"terraform", "snippet.tf"}, {"protobuf", "snippet.proto"},
    };
    for (const auto &[language, name] : cases)
        EXPECT_EQ(codeFileName(language), name) << language.toStdString();
}

TEST(CodeBlock, PreviewsHtmlSvgAndMermaidOnly) {
    EXPECT_EQ(codePreviewHtml("<p>hi</p>", "HTML"), "<p>hi</p>");
    EXPECT_EQ(codePreviewHtml("<p>hi</p>", "htm"), "<p>hi</p>");
    EXPECT_EQ(codePreviewHtml("print()", "python"), std::nullopt);
    // The language decides before the content does: SVG text without a language id gives no
    // preview.
    EXPECT_EQ(codePreviewHtml("<svg/>", ""), std::nullopt);

    // XML previews only when it is an SVG picture: leading white space allowed, a declaration not.
    const std::optional<QString> svg = codePreviewHtml("  \n<svg viewBox=\"0 0 1 1\"/>", "xml");
    ASSERT_TRUE(svg);
    EXPECT_TRUE(svg->startsWith("<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>SVG</title>\n"));
    // The white space skipped while looking for the svg tag is still part of the page.
    EXPECT_TRUE(svg->endsWith("<body>\n  \n<svg viewBox=\"0 0 1 1\"/>\n</body></html>\n"));
    EXPECT_EQ(codePreviewHtml("<?xml version=\"1.0\"?><svg/>", "xml"), std::nullopt);
    EXPECT_TRUE(codePreviewHtml("<?xml version=\"1.0\"?><svg/>", "SVG")) << "the svg language always previews";

    // Mermaid code is escaped into the page, which loads the module itself.
    const std::optional<QString> mermaid = codePreviewHtml("graph TD; A-->B & C<D", "Mermaid");
    ASSERT_TRUE(mermaid);
    // The arrow, the ampersand and the less-than sign show that each is escaped exactly once.
    EXPECT_TRUE(mermaid->contains("<pre class=\"mermaid\">\ngraph TD; A--&gt;B &amp; C&lt;D\n</pre>\n"));
    EXPECT_TRUE(mermaid->contains("import mermaid from 'https://"));
    EXPECT_TRUE(mermaid->contains("mermaid@11.4.1/dist/mermaid.esm.min.mjs';\n"));
    EXPECT_TRUE(codePreviewHtml("x", "mmd"));
}

}  // namespace
