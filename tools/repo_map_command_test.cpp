/*
 * Runs pelto-tools as a child process and checks the outline, the counts and the exit codes of its
 * repo-map command. Each run comes back as an exit code and two texts; the outline is then read
 * line by line against the source files it names, and the paths found there are compared between
 * runs. The first test needs PELTO_TEST_SOURCE_DIR to name the source tree, while the second
 * writes a folder of its own.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "testing/test_environment.h"

namespace {

struct Ran {
    // Stays -1 for a run that didn't start, crashed or took too long, so it matches neither 0 nor
    // 2 below.
    int exitCode = -1;
    QString out;
    QString err;
};

Ran peltoTools(const QStringList &arguments) {
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + "/pelto-tools", arguments);
    // The child sees the end of its input at once and can't be kept waiting for more.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString sourceFolder() { return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src"; }

// Checks every declaration of the outline against the file it names: the line it gives holds the
// signature. Returns the paths of the outline's files.
QStringList checkAgainstFiles(const QString &folder, const QString &map) {
    // Matches "  1│ def main()" and captures "1" and "def main()".
    static const QRegularExpression declaration(QStringLiteral("^ *(\\d+)│ *(.*)$"));
    static const QRegularExpression more(QStringLiteral("^ +⋮ \\d+ more$"));
    QStringList paths;
    QStringList lines;
    for (const QString &line : map.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch found = declaration.match(line);
        if (!found.hasMatch()) {
            // A line that is neither a declaration nor a "⋮ N more" note names the next file,
            // whose lines serve until another path comes.
            if (more.match(line).hasMatch())
                continue;
            paths.append(line);
            QFile file(folder + u'/' + line);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << line.toStdString();
            lines = QString::fromUtf8(file.readAll()).split(u'\n');
            continue;
        }
        const qsizetype number = found.captured(1).toLongLong();
        QString signature = found.captured(2);
        // A shortened signature carries an ellipsis that the file doesn't have; without it the
        // rest must still begin the line.
        signature.remove(QStringLiteral("…"));
        // Numbers count from 1 and the list from 0, and the range is checked before the line is
        // taken.
        EXPECT_TRUE(number >= 1 && number <= lines.size() && lines[number - 1].trimmed().startsWith(signature))
            << paths.last().toStdString() << ":" << number << " " << signature.toStdString();
    }
    return paths;
}

TEST(PeltoToolsRepoMap, OutlinesTheProjectsSourceWithinTheBudgetAndKeepsTheFocus) {
    const Ran plain = peltoTools({"repo-map", sourceFolder(), "--budget", "4000"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_LE(plain.out.size(), 4000);
    EXPECT_TRUE(plain.err.contains(QStringLiteral(", truncated"))) << plain.err.toStdString();
    const QStringList plainFiles = checkAgainstFiles(sourceFolder(), plain.out);
    EXPECT_GT(plainFiles.size(), 3);
    // Without a focus the struct is left out, so finding it in the next run is the focus's doing.
    EXPECT_FALSE(plain.out.contains(QStringLiteral("struct RepoMapJob")));

    const Ran focused = peltoTools({"repo-map", sourceFolder(), "--focus", "RepoMapJob", "--budget", "4000"});
    ASSERT_EQ(focused.exitCode, 0) << focused.err.toStdString();
    EXPECT_LE(focused.out.size(), 4000);
    const QStringList focusedFiles = checkAgainstFiles(sourceFolder(), focused.out);
    // Every file that uses the word is shown, and the declaration of that name among them.
    for (const char *user : {"agent/tools/repo_map.cpp", "agent/tools/repo_map_job.cpp", "agent/tools/repo_map_job.h"})
        EXPECT_TRUE(focusedFiles.contains(QString::fromUtf8(user))) << user;
    EXPECT_TRUE(focused.out.contains(QStringLiteral("│ struct RepoMapJob\n"))) << focused.out.toStdString();

    // The whole outline with the largest budget: still within it, and the files come in path order.
    const Ran large = peltoTools({"repo-map", sourceFolder(), "--budget", "100000"});
    ASSERT_EQ(large.exitCode, 0) << large.err.toStdString();
    // A request for 100000 is expected to be held to 40000 characters.
    EXPECT_LE(large.out.size(), 40000);
    QStringList largeFiles = checkAgainstFiles(sourceFolder(), large.out);
    EXPECT_GT(largeFiles.size(), plainFiles.size());
    QStringList sortedFiles = largeFiles;
    sortedFiles.sort();
    EXPECT_EQ(largeFiles, sortedFiles);
}

TEST(PeltoToolsRepoMap, SaysWhatIsWrongWithItsArguments) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.py", "def main():\n");
    const QString p = environment.root() + "/p";
    const Ran whole = peltoTools({"repo-map", p});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_EQ(whole.out, QStringLiteral("a.py\n  1│ def main()\n"));
    EXPECT_EQ(whole.err, QStringLiteral("files read 1, with declarations 1, shown 1\n"));
    EXPECT_EQ(peltoTools({"repo-map"}).exitCode, 2);
    EXPECT_EQ(peltoTools({"repo-map", p + "/gone"}).exitCode, 2);
    EXPECT_EQ(peltoTools({"repo-map", p, "--budget", "lots"}).exitCode, 2);
    EXPECT_EQ(peltoTools({"repo-map", p, "--depth", "2"}).exitCode, 2);
    // The folder and a lone --focus make two arguments; the command wants an odd count, the folder
    // and then pairs.
    EXPECT_EQ(peltoTools({"repo-map", p, "--focus"}).exitCode, 2);
}

}  // namespace
