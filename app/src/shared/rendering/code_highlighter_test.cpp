#include "shared/rendering/code_highlighter.h"

#include "testing/wait.h"

#include <gtest/gtest.h>

namespace pelto {
namespace {

using testing_support::runTask;

std::optional<HighlightNodes> nodes(CodeHighlighter &highlighter, const QString &code, const QString &language) {
    return runTask(highlighter.highlightedNodes(code, language));
}

TEST(CodeHighlighter, GivesNodesWithHighlightJsClassesThatHoldTheWholeCode) {
    CodeHighlighter highlighter;
    const QString code = QStringLiteral("def f(x):\n    return \"<&>\"  # note\n");
    const std::optional<HighlightNodes> result = nodes(highlighter, code, QStringLiteral("python"));
    ASSERT_TRUE(result);
    EXPECT_EQ(highlightText(*result), code);
    const QString html = highlightHtml(*result);
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"hljs-keyword\">def</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"hljs-title function_\">f</span>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&quot;&lt;&amp;&gt;&quot;"))) << html.toStdString();
}

TEST(CodeHighlighter, CachesEveryAnswerByLanguageAndCode) {
    CodeHighlighter highlighter;
    const QString code = QStringLiteral("int x;");
    EXPECT_FALSE(highlighter.cached(code, QStringLiteral("cpp")));
    const std::optional<HighlightNodes> highlighted = nodes(highlighter, code, QStringLiteral("cpp"));
    ASSERT_TRUE(highlighted);
    EXPECT_EQ(highlighter.cached(code, QStringLiteral("cpp")), std::optional(highlighted));
    // The same code in another language is another entry.
    EXPECT_FALSE(highlighter.cached(code, QStringLiteral("c")));

    // A language highlight.js does not know gives no highlighting, and that answer is kept too.
    EXPECT_FALSE(nodes(highlighter, code, QStringLiteral("no-such-language")));
    const auto unknown = highlighter.cached(code, QStringLiteral("no-such-language"));
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(*unknown);

    // No language: never highlighted, nothing to keep.
    EXPECT_FALSE(nodes(highlighter, code, QString()));
    EXPECT_FALSE(highlighter.cached(code, QString()));
}

TEST(CodeHighlighter, KeepsTheSixtyFourMostRecentlyUsedAnswers) {
    CodeHighlighter highlighter;
    const auto codeOf = [](int i) { return QStringLiteral("x = %1").arg(i); };
    for (int i = 0; i < CodeHighlighter::cacheEntries; ++i)
        ASSERT_TRUE(nodes(highlighter, codeOf(i), QStringLiteral("python")));
    EXPECT_TRUE(highlighter.cached(codeOf(0), QStringLiteral("python")));  // used: 1 is now the oldest
    ASSERT_TRUE(nodes(highlighter, codeOf(64), QStringLiteral("python")));
    EXPECT_TRUE(highlighter.cached(codeOf(0), QStringLiteral("python")));
    EXPECT_FALSE(highlighter.cached(codeOf(1), QStringLiteral("python")));
    EXPECT_TRUE(highlighter.cached(codeOf(64), QStringLiteral("python")));
}

TEST(CodeHighlighter, LeavesCodeOverTheSizeBoundPlain) {
    CodeHighlighter highlighter;
    // Plain text, so the longest code allowed is quick to highlight on a busy machine too.
    const QString longest(CodeHighlighter::largestCode, u'x');
    EXPECT_TRUE(runTask(highlighter.html(longest, QStringLiteral("plaintext"))));
    EXPECT_FALSE(runTask(highlighter.html(longest + u'x', QStringLiteral("plaintext"))));
}

// The app's one highlighter lives until the program ends, its engine thread with it.
TEST(CodeHighlighter, IsSharedByTheWholeApp) {
    EXPECT_EQ(&CodeHighlighter::shared(), &CodeHighlighter::shared());
    EXPECT_TRUE(nodes(CodeHighlighter::shared(), QStringLiteral("x = 1"), QStringLiteral("python")));
    EXPECT_TRUE(CodeHighlighter::shared().cached(QStringLiteral("x = 1"), QStringLiteral("python")));
}

}  // namespace
}  // namespace pelto
