/*
 * Checks the search subcommands of pelto-tools against independent programs: rg and git grep for
 * grep, git ls-files and fdfind for files, and rg for glob. Each pair runs through runIn() on the
 * same generated tree, and flags make the peers leave out what the app leaves out, so the printed
 * lines can be compared directly. The repo-map outline has no peer; checkAgainstFiles() looks up
 * its declarations in the source files instead. Further tests cover the limit on walked files and
 * the exit codes for wrong arguments.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "testing/git_test_repository.h"
#include "testing/test_environment.h"

namespace {

struct Ran {
    // Stays -1 when the program doesn't finish in time or crashes.
    int exitCode = -1;
    QStringList lines;
    QString err;
};

Ran runIn(const QString &folder, const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A program that reads standard input gets its end at once instead of waiting until the
    // timeout.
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

// For listings where only the set of files matters, not the order in which the programs print
// them.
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
                // Runs from 0 to 4999 and decides the content, so the matches are the same in each
                // run. For 91 (7 × 13) the file gets `a needle1 here` as well as the CRLF lines,
                // but not the `neeedle` line.
                const int n = folder * 100 + file;
                QByteArray text = "start of file " + QByteArray::number(n) + " end\n";
                if (n % 7 == 0)
                    text += "a needle" + QByteArray::number(n % 10) + " here\n";
                // `neeedle` matches `ne+dle` but not `needle`. With no digit behind either word,
                // the line must be missing from the results of `ne+dle[0-9]`.
                if (n % 11 == 0)
                    text += "neeedle twice needle\nplain line\n";
                // The CRLF lines test line ends: the app must find `CRLF needle line` and print it
                // without the carriage return.
                if (n % 13 == 0)
                    text += "start without the last word\r\nCRLF needle line\r\n";
                // Number 1234 becomes `d12/f034.txt`. A file number divisible by 4 gives .md,
                // which makes 25 of the 100 files in a folder.
                repo_.write(QStringLiteral("d%1/f%2.%3")
                                .arg(folder, 2, 10, QChar(u'0'))
                                .arg(file, 3, 10, QChar(u'0'))
                                .arg(file % 4 == 0 ? "md" : "txt")
                                .toUtf8(),
                            text);
            }
        }
        // The text matches two of the patterns used below, so a file wrongly searched would add a
        // line and break the comparison.
        for (const char *left : {"ignored/x.txt", ".env", "keys/server.pem", "private/notes.txt"})
            repo_.write(left, "a needle1 in a file left out\n");
        repo_.commitAll("tree");
    }

    testing_support::TestEnvironment environment_;
    testing_support::GitTestRepository repo_{environment_.root() + "/tree"};
};

TEST_F(SearchTree, GrepFindsTheLinesRgAndGitGrepFind) {
    // Only the private folder has to be named to the app; it leaves out .env and the .pem file
    // without being told.
    const QStringList keepOut = {"--keep-out", "private/**"};
    for (const QString pattern : {"needle", "ne+dle[0-9]", "^start.*end$", "needle\\d here$"}) {
        SCOPED_TRACE(pattern.toStdString());
        const Ran ours = runIn(repo_.path(), peltoTools(), QStringList{"grep", pattern, "."} + keepOut);
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        ASSERT_FALSE(ours.lines.isEmpty());
        // `--hidden` makes rg look at dot files, so .git has to be excluded by hand. `--crlf` lets
        // `$` match before a carriage return, and `--sort path` gives a fixed order, as the lists
        // are compared in order.
        const Ran rg = runIn(repo_.path(), "rg",
                             {"-n", "--no-heading", "--sort", "path", "--hidden", "--crlf", "-g", "!.git", "-g",
                              "!.env", "-g", "!*.pem", "-g", "!private/**", "--", pattern, "."});
        ASSERT_EQ(rg.exitCode, 0) << rg.err.toStdString();
        // Given "." (without a path it would read its standard input), rg names files "./path".
        QStringList rgLines = withoutCarriageReturns(rg.lines);
        for (QString &line : rgLines)
            line.remove(0, line.startsWith("./") ? 2 : 0);
        EXPECT_EQ(ours.lines, rgLines);
        // `-P` is needed for `\d`, and the `:!` arguments are pathspecs that exclude files.
        const Ran gitGrep =
            runIn(repo_.path(), "git", {"grep", "-n", "-P", "--", pattern, ":!.env", ":!*.pem", ":!private"});
        ASSERT_EQ(gitGrep.exitCode, 0) << gitGrep.err.toStdString();
        EXPECT_EQ(ours.lines, withoutCarriageReturns(gitGrep.lines));
    }
}

TEST_F(SearchTree, ListsGlobsAndRanksTheProjectsFiles) {
    const Ran files = runIn(repo_.path(), peltoTools(), {"files", repo_.path()});
    ASSERT_EQ(files.exitCode, 0) << files.err.toStdString();
    // Lists tracked and untracked files but not ignored ones, with paths relative to the
    // repository, the form the app must print even when given an absolute folder.
    const Ran listed = runIn(repo_.path(), "git", {"ls-files", "-co", "--exclude-standard"});
    EXPECT_EQ(sorted(files.lines), sorted(listed.lines));
    // The 5,000 generated files plus .gitignore, .env, keys/server.pem and private/notes.txt.
    // Listing leaves out only the ignored file; the secret ones are still named.
    EXPECT_EQ(files.lines.size(), 5004);

    // In turn: braces with a character range (500 files), a pattern without a slash that matches
    // at any depth (1,250), a single-character wildcard (100), and a negated range that leaves
    // only f099.txt in each folder (50).
    for (const QString glob : {"d0[0-4]/*.{txt,md}", "*.md", "d1?/f00*", "**/f0[!0-8]9.txt"}) {
        const Ran ours = runIn(repo_.path(), peltoTools(), {"glob", glob, "."});
        ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
        const Ran rg = runIn(repo_.path(), "rg", {"--files", "--sort", "path", "--hidden", "-g", "!.git", "-g", glob});
        EXPECT_EQ(ours.lines, rg.lines) << glob.toStdString();
    }

    // The query skips the slash and the extension, so it is not a substring of the path it has to
    // rank first.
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
    // A link to a folder is expected as an entry of its own and isn't followed: files below `src`
    // appear once, not again under `src-link`.
    QFile::link(root + "/src", root + "/src-link");
    const Ran ours = runIn(root, peltoTools(), {"files", "."});
    ASSERT_EQ(ours.exitCode, 0) << ours.err.toStdString();
    // `--type l` makes fdfind list the link. node_modules is excluded by hand because the app
    // skips it even outside a repository.
    const Ran fd = runIn(root, "fdfind", {"--no-ignore", "--type", "f", "--type", "l", "--exclude", "node_modules"});
    EXPECT_EQ(sorted(ours.lines), sorted(fd.lines));
}

// A folder outside a repository with more files than the walk takes: what was found is printed, and
// the exit status and standard error say that it is not the whole folder.
TEST(SearchCommands, GrepSaysWhenTheWalkLeftFilesUnsearched) {
    testing_support::TestEnvironment environment;
    // Repeats the app's own limit, which the expected message below also spells out, so a change
    // of the limit has to be made in all these places.
    constexpr int walkCap = 20000;
    const QString root = environment.writeManyFiles("plain", walkCap + 1, "a needle\n");
    const Ran cut = runIn(root, peltoTools(), {"grep", "needle", root});
    EXPECT_EQ(cut.exitCode, 1);
    // Each file holds one matching line, so the number of lines equals the number of files
    // searched.
    EXPECT_EQ(cut.lines.size(), walkCap);
    EXPECT_EQ(cut.err, QStringLiteral("pelto-tools grep: %1 isn't in a git repository and holds more than 20000 files; "
                                      "only the first 20000 found were searched.\n")
                           .arg(root));

    // Brings the folder down to exactly 20,000 files, which still counts as complete: the limit is
    // hit only by one file more.
    ASSERT_TRUE(QFile::remove(root + "/d0/f0.txt"));
    const Ran whole = runIn(root, peltoTools(), {"grep", "needle", root});
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.lines.size(), walkCap);
}

TEST(SearchCommands, SaysWhatIsWrongWithTheirArguments) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.txt", "x");
    const QString p = environment.root() + "/p";
    // Usage is checked before the pattern: without a folder the call exits with 2, while the same
    // bad pattern in a complete call gives 1 and a message about the expression.
    EXPECT_EQ(runIn(p, peltoTools(), {"grep", "("}).exitCode, 2);
    const Ran invalid = runIn(p, peltoTools(), {"grep", "(", "."});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_TRUE(invalid.err.contains("`(` isn't a valid regular expression")) << invalid.err.toStdString();
    EXPECT_EQ(runIn(p, peltoTools(), {"grep", "x", ".", "--frob", "y"}).exitCode, 2);
    // A missing folder counts as a usage error here, but an unclosed brace in the glob, like a bad
    // pattern in grep, gives 1.
    EXPECT_EQ(runIn(p, peltoTools(), {"glob", "*", "missing"}).exitCode, 2);
    const Ran brace = runIn(p, peltoTools(), {"glob", "{a", "."});
    EXPECT_EQ(brace.exitCode, 1);
    EXPECT_TRUE(brace.err.contains("`{a` has a `{` without a `}`.")) << brace.err.toStdString();
}

// pelto-tools repo-map with the arguments, its output as one text again.
struct MapRun {
    int exitCode = -1;
    QStringList lines;
    QString err;
    QString text;
};

MapRun repoMap(const QStringList &arguments) {
    const Ran ran = runIn(QDir::currentPath(), peltoTools(), QStringList{"repo-map"} + arguments);
    // Rebuilds the text from lines already stripped of empty ones, so blank lines don't count when
    // its size is held against the budget. No output stays an empty text instead of becoming a
    // lone newline.
    return {ran.exitCode, ran.lines, ran.err, ran.lines.isEmpty() ? QString() : ran.lines.join(u'\n') + u'\n'};
}

QString sourceFolder() { return qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src"; }

// Checks every declaration of the outline against the file it names: the line it gives holds the
// signature. Returns the paths of the outline's files.
QStringList checkAgainstFiles(const QString &folder, const QString &map) {
    // Takes the line number and the signature from an outline line: `  1│ def main()` gives 1 and
    // `def main()`.
    static const QRegularExpression declaration(QStringLiteral("^ *(\\d+)│ *(.*)$"));
    static const QRegularExpression more(QStringLiteral("^ +⋮ \\d+ more$"));
    QStringList paths;
    QStringList lines;
    // A line that is neither a declaration nor a "more" note is taken as a path. Its file is
    // loaded into lines, which serves the declarations that follow until the next path.
    for (const QString &line : map.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch found = declaration.match(line);
        if (!found.hasMatch()) {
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
        // Dropping the mark of a shortened signature leaves the beginning of the source line. The
        // check below therefore asks only for a prefix: `def main()` fits the source line `def
        // main():`.
        signature.remove(QStringLiteral("…"));
        // Outline numbers count from 1. The range is tested first, so a wrong number fails the
        // expectation instead of indexing past the file.
        EXPECT_TRUE(number >= 1 && number <= lines.size() && lines[number - 1].trimmed().startsWith(signature))
            << paths.last().toStdString() << ":" << number << " " << signature.toStdString();
    }
    return paths;
}

TEST(PeltoToolsRepoMap, OutlinesTheProjectsSourceWithinTheBudgetAndKeepsTheFocus) {
    const MapRun plain = repoMap({sourceFolder(), "--budget", "4000"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_LE(plain.text.size(), 4000);
    EXPECT_TRUE(plain.err.contains(QStringLiteral(", truncated"))) << plain.err.toStdString();
    const QStringList plainFiles = checkAgainstFiles(sourceFolder(), plain.text);
    EXPECT_GT(plainFiles.size(), 3);
    // The control for the focused run: with this budget the declaration is absent by default, so
    // its appearance below is due to `--focus`.
    EXPECT_FALSE(plain.text.contains(QStringLiteral("struct RepoMapJob")));

    const MapRun focused = repoMap({sourceFolder(), "--focus", "RepoMapJob", "--budget", "4000"});
    ASSERT_EQ(focused.exitCode, 0) << focused.err.toStdString();
    EXPECT_LE(focused.text.size(), 4000);
    const QStringList focusedFiles = checkAgainstFiles(sourceFolder(), focused.text);
    // Every file that uses the word is shown, and the declaration of that name among them.
    for (const char *user : {"agent/tools/repo_map.cpp", "agent/tools/repo_map_job.cpp", "agent/tools/repo_map_job.h"})
        EXPECT_TRUE(focusedFiles.contains(QString::fromUtf8(user))) << user;
    // The newline in the searched text makes sure that the signature is shown whole, with nothing
    // after the name.
    EXPECT_TRUE(focused.text.contains(QStringLiteral("│ struct RepoMapJob\n"))) << focused.text.toStdString();

    // The whole outline with the largest budget: still within it, and the files come in path order.
    const MapRun large = repoMap({sourceFolder(), "--budget", "100000"});
    ASSERT_EQ(large.exitCode, 0) << large.err.toStdString();
    // The request was for 100,000, but the outline must stay within 40,000: a larger budget is cut
    // down to that.
    EXPECT_LE(large.text.size(), 40000);
    QStringList largeFiles = checkAgainstFiles(sourceFolder(), large.text);
    // Shows that the larger budget really brings in more files and isn't just accepted.
    EXPECT_GT(largeFiles.size(), plainFiles.size());
    QStringList sortedFiles = largeFiles;
    sortedFiles.sort();
    EXPECT_EQ(largeFiles, sortedFiles);
}

TEST(PeltoToolsRepoMap, SaysWhatIsWrongWithItsArguments) {
    testing_support::TestEnvironment environment;
    environment.writeFile("p/a.py", "def main():\n");
    const QString p = environment.root() + "/p";
    const MapRun whole = repoMap({p});
    EXPECT_EQ(whole.exitCode, 0);
    // The outline drops the colon of the Python definition and keeps the line number in a padded
    // column.
    EXPECT_EQ(whole.lines, QStringList({"a.py", "  1│ def main()"}));
    // The summary goes to standard error even on success, so standard output holds nothing but the
    // outline.
    EXPECT_EQ(whole.err, QStringLiteral("files read 1, with declarations 1, shown 1\n"));
    EXPECT_EQ(repoMap({}).exitCode, 2);
    // A missing folder exits with 2 like the malformed options around it, not with 1.
    EXPECT_EQ(repoMap({p + "/gone"}).exitCode, 2);
    EXPECT_EQ(repoMap({p, "--budget", "lots"}).exitCode, 2);
    EXPECT_EQ(repoMap({p, "--depth", "2"}).exitCode, 2);
    EXPECT_EQ(repoMap({p, "--focus"}).exitCode, 2);
}

}  // namespace
