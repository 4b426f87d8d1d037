/*
 * Checks line ending planning, the JSON result of real writes in a temporary environment, and the
 * cutting of snippets. The write cases go through the disk and compare the file or the returned
 * counts, while the snippet cases feed hand-made hunk headers straight to changedLines.
 */
#include "agent/tools/write_file.h"

#include "testing/test_environment.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using pelto::tools::FileChange;
using pelto::tools::plannedWriteContent;
using testing_support::TestEnvironment;

// An unopenable file gives "<missing>", so a comparison fails with a readable text instead of
// looking like an empty file.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(WriteFile, LineEndingsFollowTheFileBeingReplaced) {
    struct Case {
        std::optional<QString> old;
        QString content;
        QString expected;
    } const cases[] = {
        {QString("a\r\nb\r\n"), "x\ny\n", "x\r\ny\r\n"}, {QString("a\r\nb\r\n"), "x\ny", "x\r\ny"},
        {QString("a\r\nb\r\n"), "x\r\ny\n", "x\r\ny\n"},  // the content's own carriage returns win
        {QString("a\nb\n"), "x\ny\n", "x\ny\n"},         {std::nullopt, "x\ny\n", "x\ny\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plannedWriteContent(c.old, c.content), c.expected) << c.content.toStdString();
}

TEST(WriteFile, ResultCountsTheWholeChangeAndShowsTheChangedLines) {
    TestEnvironment env;
    const QString created = env.root() + "/missing/folder/new.txt";
    // The parent folders do not exist yet, so this also covers their creation. With no old text
    // there is no diff, hence no "snippet" key.
    EXPECT_EQ(pelto::tools::writeFileChangeSync({created, std::nullopt, "1\n2\n3\n"}),
              Json::parse(QStringLiteral(R"({"path": "%1", "created": true, "linesAdded": 3, "linesRemoved": 0})")
                              .arg(created)
                              .toStdString()));

    const QString crlf = env.writeFile("crlf.txt", "a\r\nb\r\nc");
    // The planned text is "a\r\nB\r\nc", so only the second line differs; with bare line feeds the
    // first line would differ too.
    const QString content = plannedWriteContent(QString("a\r\nb\r\nc"), "a\nB\nc");
    const Json result = pelto::tools::writeFileChangeSync({crlf, QString("a\r\nb\r\nc"), content});
    EXPECT_EQ(readAll(crlf), "a\r\nB\r\nc");  // CRLF kept, and no final line break added
    EXPECT_EQ(result["linesAdded"], 1);
    EXPECT_EQ(result["linesRemoved"], 1);
    EXPECT_EQ(result["snippet"], "     1\ta\n     2\tB\n     3\tc");

    const Json same = pelto::tools::writeFileChangeSync({crlf, content, content});
    EXPECT_EQ(same["linesAdded"], 0);
    EXPECT_FALSE(same.contains("snippet"));

    // A regular file stands where a folder is needed, and the error names that file, not the
    // "f.txt" below it.
    const QString blocker = env.writeFile("blocker", "x");
    EXPECT_EQ(pelto::tools::writeFileChangeSync({blocker + "/f.txt", std::nullopt, "x"})["error"].get<QString>(),
              "Couldn't write " + QFileInfo(blocker).absoluteFilePath() + ": Not a directory");
}

TEST(WriteFile, SnippetStopsAfterFiftyEntries) {
    QString before;
    QString after;
    for (int i = 1; i <= 100; ++i) {
        before += QStringLiteral("old %1\n").arg(i);
        after += QStringLiteral("new %1\n").arg(i);
    }
    // A header alone will do, because changedLines takes the line text from its first argument.
    const QString diff = "@@ -1,100 +1,100 @@\n";
    const std::optional<QString> snippet = pelto::tools::changedLines(after, diff);
    ASSERT_TRUE(snippet);
    const QStringList lines = snippet->split(u'\n');
    EXPECT_EQ(lines.size(), 51);
    EXPECT_EQ(lines.first(), "     1\tnew 1");
    EXPECT_EQ(lines.last(), "… (more changed lines; read the file to see them)");
    EXPECT_EQ(pelto::tools::changedLines(after, "@@ -3,1 +3,1 @@\n@@ -9,2 +9,0 @@\n@@ -20,1 +19,1 @@"),
              "     3\tnew 3\n…\n    19\tnew 19");
    EXPECT_FALSE(pelto::tools::changedLines(after, ""));
}
