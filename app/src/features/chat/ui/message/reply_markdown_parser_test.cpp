/*
 * Checks the reply parser against two outside references by comparing the HTML they give. The
 * CommonMark examples are read from the specification's text into records; one test runs them with
 * just the CJK emphasis rules, the next with the full shared parser, leaving out examples whose
 * text could start math. The last test feeds tables, strikethrough and task lists to the cmark-gfm
 * program and expects the same HTML from both. PELTO_TEST_SOURCE_DIR must point at a tree with the
 * commonmark-spec package, and cmark-gfm must be on the path.
 */
#include "features/chat/ui/message/reply_markdown_parser.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

#include "features/chat/ui/message/cjk_emphasis.h"
#include "shared/markdown/markdown_html.h"

using namespace pelto;

namespace {

struct Example {
    int number = 0;
    QString section;
    QString markdown;
    QString html;
};

// The examples of the CommonMark specification as its npm package ships them, tabs written as "→".
std::vector<Example> commonMarkExamples() {
    QFile file(qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/node_modules/commonmark-spec/spec.txt");
    // An unreadable file gives an empty list, which the size check in the first test and the count
    // in the second turn into failures.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Examples are fenced by 32 backticks, so shorter code fences inside an example do not end it.
    const QString fence(32, u'`');
    std::vector<Example> examples;
    QString section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.startsWith("<!-- END TESTS -->"))
            break;
        if (line.startsWith(u'#')) {
            // Drops the run of "#" before the first space: "## Tabs" becomes "Tabs".
            section = line.section(u' ', 1).trimmed();
            continue;
        }
        if (line != fence + " example")
            continue;
        Example example;
        example.number = int(examples.size()) + 1;
        example.section = section;
        QString *part = &example.markdown;
        // Moves the outer loop's index as well, so a "#" line inside an example is not taken for a
        // section heading. It stops on the closing fence, which the outer loop then steps past.
        for (++i; i < lines.size() && lines[i] != fence; ++i) {
            // A line holding just "." parts the markdown from the expected HTML; from there on
            // lines go to the second half.
            if (lines[i] == ".") {
                part = &example.html;
                continue;
            }
            *part += lines[i] + u'\n';
        }
        example.markdown.replace(u'→', u'\t');
        example.html.replace(u'→', u'\t');
        examples.push_back(example);
    }
    return examples;
}

// md4c 0.4.8 reads these as CommonMark 0.30 did: a <textarea> starts no HTML block,
// and the short comment forms "<!-->" and "<!--->" are no comments.
const QSet<int> md4cVersionDifferences{171, 625, 626};

TEST(ReplyMarkdownParser, MatchesEveryCommonMarkExampleWithTheCjkEmphasisRules) {
    const std::vector<Example> examples = commonMarkExamples();
    ASSERT_GT(examples.size(), 600u) << "the commonmark-spec package is missing from node_modules";
    MarkdownSyntaxes cjk;
    cjk.delimiters = cjkEmphasisSyntaxes();
    const MarkdownParser parser(cjk);
    for (const Example &example : examples) {
        const QString html = markdownHtml(parser.parse(example.markdown));
        // A listed example has to differ, so the list cannot keep an entry that has started to
        // match.
        if (md4cVersionDifferences.contains(example.number))
            EXPECT_NE(html, example.html) << "example " << example.number << " now matches: drop it from the list";
        else
            EXPECT_EQ(html, example.html)
                << "example " << example.number << " (" << example.section.toStdString() << "):\n"
                << example.markdown.toStdString();
    }
}

// With math on, "$", "\(" and "\[" start math before anything else; every other example reads the same.
TEST(ReplyMarkdownParser, MatchesTheExamplesWithoutMathNotationsWithEverySyntaxOn) {
    int compared = 0;
    for (const Example &example : commonMarkExamples()) {
        if (md4cVersionDifferences.contains(example.number) || example.markdown.contains(u'$') ||
            example.markdown.contains("\\(") || example.markdown.contains("\\["))
            continue;
        ++compared;
        EXPECT_EQ(markdownHtml(replyMarkdownParser().parse(example.markdown)), example.html)
            << "example " << example.number << ":\n"
            << example.markdown.toStdString();
    }
    // Guards against a filter that skips too much, and against an empty example list, with which
    // the loop would pass without comparing anything.
    EXPECT_GT(compared, 600);
}

// On failure the returned text is a message instead of HTML, so the comparison in the caller fails
// and prints the reason.
QString cmarkGfm(const QString &markdown) {
    QProcess process;
    process.start("cmark-gfm", {"-e", "table", "-e", "strikethrough", "-e", "tasklist"});
    process.write(markdown.toUtf8());
    // Ends the program's standard input; without it the program would go on waiting for more
    // markdown.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "cmark-gfm failed: " + process.errorString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Where md4c still reads tables otherwise: a pipe inside a code span does not split its cell, a table
// does not interrupt a paragraph, and a table's head cannot share its line with a list marker.
TEST(ReplyMarkdownParser, TablesStrikethroughAndTaskListsMatchCmarkGfm) {
    const QString cases[] = {
        "| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 |\n| 4 | 5 | 6 |\n",
        "| left | centre | right |\n|:-----|:------:|------:|\n| *x* | `y` | [z](/u) |\n",
        "| only a head |\n| --- |\n",
        "| a | b |\n| - | - |\n| \\| pipe | **b** |\n",
        "a | b\n--- | ---\nc | d\n\nafter\n",
        "> | q |\n> |---|\n> | 1 |\n",
        "- item\n\n  | in | list |\n  |-|-|\n  | a | b |\n",
        "| abc | def |\n| --- |\n| bar |\n",
        "| a |\n|---|\n| b |\ntext after the table\n\npara\n",
        "a ~~del~~ b ~one~ and ~~~three~~~\n\n~~not\n\nclosed~~\n",
        "**~~both~~** and ~~*both*~~\n",
        "- [ ] todo\n- [x] done\n- [X] Done\n  - [ ] nested\n\n1. [x] numbered\n\n- [ ]\n- [ ]not\n- [ ]   \n",
        "- [ ] loose\n\n- [x] item\n",
        "* [ ] star\n+ [x] plus\n",
    };
    for (const QString &markdown : cases)
        EXPECT_EQ(markdownHtml(replyMarkdownParser().parse(markdown)), cmarkGfm(markdown)) << markdown.toStdString();
}

}  // namespace
