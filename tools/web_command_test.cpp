/*
 * Runs the built pelto-tools program as a child process and checks its exit code, standard output
 * and error text. One test sets web-text's output beside w3m's dump of the same HTML file and
 * compares the order of known phrases, not the exact layout. The other serves a page from this
 * process, so the helper that waits for the child must keep the event loop turning.
 */
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "shared/core/json.h"
#include "testing/loopback_http_server.h"

using testing_support::LoopbackHttpServer;
using testing_support::ScriptedResponse;

namespace {

struct Output {
    int exitCode = -1;
    QString out;
    QString err;
};

Output run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    // The fetch talks to a server on this thread's event loop, so wait without blocking it.
    while (process.state() != QProcess::NotRunning)
        if (!process.waitForFinished(10))
            QCoreApplication::processEvents();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Expects pelto-tools in the same folder as the test binary; applicationDirPath() needs a
// QCoreApplication to exist already.
Output peltoTools(const QStringList &arguments) {
    return run(QCoreApplication::applicationDirPath() + "/pelto-tools", arguments);
}

// PELTO_TEST_SOURCE_DIR must hold the root of the source tree, since the page is read from there
// and not from the build folder.
QString article() {
    return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/tools/testdata/web/article.html";
}

// Where each of the article's headings and paragraph openings first appears in a text.
std::vector<qsizetype> positionsIn(const QString &text) {
    // Listed in the order they must appear, because the test expects rising positions. The two
    // blanks in "E-01  1180" survive the flattening below, which only touches blanks around a line
    // break.
    const QStringList landmarks{"Tuning the Harbour Bridge Lights",
                                "Every autumn the city",
                                "Before dark",
                                "The crew meets at the north pylon",
                                "Forty-two lamps",
                                "Thirty-eight lamps",
                                "Measuring",
                                "Each lamp is measured",
                                "E-01  1180",
                                "When a lamp is off",
                                "A lamp more than five percent",
                                "After midnight",
                                "By two in the morning",
                                "2026 The Harbour Review"};
    // One entry per landmark, at the same index; a landmark that isn't found gives -1.
    std::vector<qsizetype> positions;
    // w3m wraps paragraphs; compare with line breaks made blanks.
    const QString flat = QString(text).replace(QRegularExpression("\\s*\n\\s*"), " ");
    for (const QString &landmark : landmarks)
        positions.push_back(flat.indexOf(landmark));
    return positions;
}

TEST(PeltoToolsWeb, TextKeepsTheArticlesOrderAsATextBrowserDoes) {
    const Output ours = peltoTools({"web-text", article(), "https://review.example/2026/bridge.html"});
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    EXPECT_TRUE(
        ours.out.startsWith("[Home](https://review.example/) [Articles](https://review.example/articles/)\n\n"
                            "# Tuning the Harbour Bridge Lights\n\nEvery autumn"))
        << ours.out.toStdString();
    EXPECT_TRUE(ours.out.contains("[the notes page](https://review.example/2026/notes/readings.html)"));
    EXPECT_TRUE(ours.out.contains("```\nlamp  lux   kelvin\nE-01  1180  2700\nE-02  1175  2710\n```"));
    EXPECT_FALSE(ours.out.contains("analytics"));

    // w3m is looked up on the PATH, and the test fails without it.
    const Output browser = run("w3m", {"-dump", "-T", "text/html", "-cols", "200", article()});
    ASSERT_EQ(browser.exitCode, 0) << browser.err.toStdString();
    const std::vector<qsizetype> expected = positionsIn(browser.out);
    const std::vector<qsizetype> found = positionsIn(ours.out);
    for (size_t i = 0; i < found.size(); ++i) {
        // A missing phrase stops the test here, so -1 is never compared as a position below.
        ASSERT_GE(expected[i], 0) << i;
        ASSERT_GE(found[i], 0) << i;
        if (i > 0) {
            EXPECT_GT(expected[i], expected[i - 1]) << i;
            EXPECT_GT(found[i], found[i - 1]) << i;
        }
    }
}

TEST(PeltoToolsWeb, FetchPrintsTheResultObject) {
    LoopbackHttpServer server;
    // The whole converted text is "# Hi", a blank line and "there": 4 + 2 + 5 = 11 characters, the
    // totalLength expected below. Offset 2 skips "# ", so the content starts at "Hi".
    server.enqueue(ScriptedResponse::text("<h1>Hi</h1><p>there</p>", 200, "text/html"));
    const Output page = peltoTools({"web-fetch", server.baseUrl() + "/page", "2"});
    EXPECT_EQ(page.exitCode, 0) << page.err.toStdString();
    EXPECT_EQ(Json::parse(page.out.toStdString()), Json({{"url", (server.baseUrl() + "/page").toStdString()},
                                                         {"status", 200},
                                                         {"contentType", "text/html"},
                                                         {"content", "Hi\n\nthere"},
                                                         {"totalLength", 11}}));

    // A refused address still prints a JSON object to standard output; its "error" key is what
    // turns the exit code into 1.
    const Output refused = peltoTools({"web-fetch", "ftp://example.org/"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(Json::parse(refused.out.toStdString()),
              Json({{"error", "`ftp://example.org/` isn't an http or https URL."}}));
    // Without a URL the subcommand throws UsageError, which ends in exit code 2, unlike the failed
    // fetch above.
    EXPECT_EQ(peltoTools({"web-fetch"}).exitCode, 2);
}

}  // namespace
