#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

namespace {

struct Ran {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

Ran runIn(const QString &folder, const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
            QString::fromUtf8(process.readAllStandardError())};
}

QString peltoTools() { return QCoreApplication::applicationDirPath() + "/pelto-tools"; }

// The peers keep the "\r" of a CRLF line; the app's lines end before it.
QStringList withoutCarriageReturns(QStringList lines) {
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QStringList sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// A repository of 5,000 generated files, plus files each peer must be told to leave out: an ignored
// folder (all three leave it out by themselves), secret files and a folder a read rule keeps out.
class SearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        QByteArray ignoreFile = "ignored/\n";
        repo_.write(".gitignore", ignoreFile);
        for (int folder = 0; folder < 50; ++folder) {
            for (int file = 0; file < 100; ++file) {
                const int n = folder * 100 + file;
                QByteArray text = "start of file " + QByteArray::number(n) + " end\n";
                if (n % 7 == 0)
                    text += "a needle" + QByteArray::number(n % 10) + " here\n";
                if (n % 11 == 0)
                    text += "neeedle twice needle\nplain line\n";
                if (n % 13 == 0)
                    text += "start without the last word\r\nCRLF needle line\r\n";
                repo_.write(QStringLiteral("d%1/f%2.%3")
                                .arg(folder, 2, 10, QChar(u'0'))
                                .arg(file, 3, 10, QChar(u'0'))
                                .arg(file % 4 == 0 ? "md" : "txt")
                                .toUtf8(),
                            text);
            }
        }
        for (const char *left : {"ignored/x.txt", ".env", "keys/server.pem", "private/notes.txt"})
            repo_.write(left, "a needle1 in a file left out\n");
        repo_.commitAll("tree");
    }

    testing_support::TestEnvironment environment_;
    testing_support::GitTestRepository repo_{environment_.root() + "/tree"};
};

TEST_F(SearchTree, GrepFindsTheLinesRgAndGitGrepFind) {
    const QStringList keepOut = {"--keep-out", "private/**"};
    for (const QString pattern : {"needle", "ne+dle[0-9]", "^start.*end$", "needle\\d here$"}) {
        SCOPED_TRACE(pattern.toStdString());
        const Ran ours = runIn(repo_.path(), peltoTools(), QStringList{"grep", pattern, "."} + keepOut);
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        ASSERT_FALSE(ours.lines.isEmpty());
        const Ran rg = runIn(repo_.path(), "rg",
                             {"-n", "--no-heading", "--sort", "path", "--hidden", "--crlf", "-g", "!.git", "-g",
                              "!.env", "-g", "!*.pem", "-g", "!private/**", "--", pattern, "."});
        ASSERT_EQ(rg.exitCode, 0) << rg.err.toStdString();
        // Given "." (without a path it would read its standard input), rg names files "./path".
        QStringList rgLines = withoutCarriageReturns(rg.lines);
        for (QString &line : rgLines)
            line.remove(0, line.startsWith("./") ? 2 : 0);
        EXPECT_EQ(ours.lines, rgLines);
        const Ran gitGrep =
            runIn(repo_.path(), "git", {"grep", "-n", "-P", "--", pattern, ":!.env", ":!*.pem", ":!private"});
        ASSERT_EQ(gitGrep.exitCode, 0) << gitGrep.err.toStdString();
        EXPECT_EQ(ours.lines, withoutCarriageReturns(gitGrep.lines));
    }
}

TEST_F(SearchTree, ListsGlobsAndRanksTheProjectsFiles) {
    const Ran files = runIn(repo_.path(), peltoTools(), {"files", repo_.path()});
    ASSERT_EQ(files.exitCode, 0) << files.err.toStdString();
    const Ran listed = runIn(repo_.path(), "git", {"ls-files", "-co", "--exclude-standard"});
    EXPECT_EQ(sorted(files.lines), sorted(listed.lines));
    EXPECT_EQ(files.lines.size(), 5004);

    for (const QString glob : {"d0[0-4]/*.{txt,md}", "*.md", "d1?/f00*", "**/f0[!0-8]9.txt"}) {
        const Ran ours = runIn(repo_.path(), peltoTools(), {"glob", glob, "."});
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        const Ran rg = runIn(repo_.path(), "rg", {"--files", "--sort", "path", "--hidden", "-g", "!.git", "-g", glob});
        EXPECT_EQ(ours.lines, rg.lines) << glob.toStdString();
    }

    const Ran fuzzy = runIn(repo_.path(), peltoTools(), {"fuzzy", "d12f034", "."});
    ASSERT_EQ(fuzzy.exitCode, 0) << fuzzy.err.toStdString();
    ASSERT_FALSE(fuzzy.lines.isEmpty());
    EXPECT_EQ(fuzzy.lines.first(), "d12/f034.txt");
    EXPECT_LE(fuzzy.lines.size(), 50);
}

TEST(SearchCommands, WalksAFolderOutsideARepositoryAsFdFindDoes) {
    testing_support::TestEnvironment environment;
    const QString root = environment.root() + "/plain";
    for (const char *file : {"a.txt", "src/b.c", "src/deep/c.h", "node_modules/m.js", "docs/readme.md"})
        environment.writeFile(QStringLiteral("plain/") + file, "x");
    QFile::link(root + "/src", root + "/src-link");
    const Ran ours = runIn(root, peltoTools(), {"files", "."});
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    const Ran fd = runIn(root, "fdfind", {"--no-ignore", "--type", "f", "--type", "l", "--exclude", "node_modules"});
    EXPECT_EQ(sorted(ours.lines), sorted(fd.lines));
}

TEST(SearchCommands, SaysWhatIsWrongWithTheirArguments) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "x");
    const QString p = environment.root() + "/p";
    EXPECT_EQ(runIn(p, peltoTools(), {"grep", "("}).exitCode, 2);
    const Ran invalid = runIn(p, peltoTools(), {"grep", "(", "."});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_TRUE(invalid.err.contains("`(` isn't a valid regular expression")) << invalid.err.toStdString();
    EXPECT_EQ(runIn(p, peltoTools(), {"grep", "x", ".", "--frob", "y"}).exitCode, 2);
    EXPECT_EQ(runIn(p, peltoTools(), {"glob", "*", "missing"}).exitCode, 2);
    const Ran brace = runIn(p, peltoTools(), {"glob", "{a", "."});
    EXPECT_EQ(brace.exitCode, 1);
    EXPECT_TRUE(brace.err.contains("`{a` has a `{` without a `}`.")) << brace.err.toStdString();
}

}  // namespace
