/*
 * Runs the built pelto-tools program on a small Markdown file and compares its whole output, once
 * as HTML and once as the blocks the text splits into. Each call starts a new process, so argument
 * handling and exit codes are checked along with the parsing.
 */
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

Output markdown(const QStringList &arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", QStringList{"markdown"} + arguments);
    // A run that can't start, outlasts a minute or crashes keeps the default exit code of -1,
    // which none of the expectations accept.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(PeltoToolsMarkdown, PrintsTheParseAsHtmlOrTheBlocks) {
    testing_support::TestEnvironment environment;
    // The file opens with a UTF-8 byte order mark, which neither output may show. By CommonMark's
    // flanking rules, ** between a letter and a bracket such as 「 opens no emphasis, yet bold is
    // expected here.
    const QString file = environment.writeFile(
        "reply.md", "\xef\xbb\xbf# Title\n\n中**「引文」**中 and $x^2$\n\n```js\na\n\nb\n```\n\n- one\n\n- two\n");

    const Output html = markdown({file});
    EXPECT_EQ(html.exitCode, 0) << html.err.toStdString();
    EXPECT_EQ(html.out,
              "<h1>Title</h1>\n"
              "<p>中<strong>「引文」</strong>中 and <math-inline tex=\"x^2\" source=\"$x^2$\" display=\"false\">"
              "</math-inline></p>\n"
              "<pre><code class=\"language-js\">a\n\nb\n</code></pre>\n"
              "<ul>\n<li>\n<p>one</p>\n</li>\n<li>\n<p>two</p>\n</li>\n</ul>\n");

    // A list after a blank line stays with the block above it.
    const Output blocks = markdown({"--blocks", file});
    EXPECT_EQ(blocks.exitCode, 0);
    EXPECT_EQ(blocks.out, "# Title\n␞\n中**「引文」**中 and $x^2$\n␞\n```js\na\n\nb\n```\n\n- one\n\n- two\n␞\n");

    // No file at all is a usage error, 2; a file that can't be found is a failure, 1.
    EXPECT_EQ(markdown({}).exitCode, 2);
    EXPECT_EQ(markdown({environment.root() + "/missing.md"}).exitCode, 1);
}

}  // namespace
