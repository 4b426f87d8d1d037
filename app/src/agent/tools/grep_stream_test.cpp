/*
 * Checks that a grep fed its file list in pieces gives the same entries, counts and truncation as
 * one search of the sorted list. The fixture writes a folder and runs both searches on it,
 * streamed through StreamingGrep and in one piece through runGrepJob, whose result is the expected
 * one. The other tests cover how few files a limited search reads, and grepFolder with hand-made
 * git streams: one that succeeds, one that lists nothing and one that fails partway. Files must be
 * on disk before a search starts, since the workers read them.
 */
#include "agent/tools/grep_stream.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

#include "testing/git_test_repository.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace {

using namespace pelto::tools;
using testing_support::runTask;

// A folder of files whose matches fall on different lines, with names whose byte order and text
// order need care ("a-b" < "a.b" < "a/b" < "aB"), one listed file that is gone and one secret.
struct StreamFixture {
    // Declared before `root`, whose initializer asks it for the folder; members are initialized in
    // this order.
    testing_support::TestEnvironment environment;
    QString root = environment.root() + QStringLiteral("/p");
    QStringList tracked;
    QStringList untracked;

    explicit StreamFixture(int files = 40) {
        // File i matches on every (i % 4 + 2)th of its 12 lines: i = 0 gives six hits (2, 4, ...
        // 12), i = 3 only two (5 and 10). Every third file is untracked, so the two lists
        // interleave by name and the merge has real work to do.
        for (int i = 0; i < files; ++i) {
            const QString name = QStringList{"a-b", "a.b", "a/b", "aB", "z"}[i % 5] + QString::number(i);
            QByteArray text;
            for (int line = 1; line <= 12; ++line)
                text += (line % (i % 4 + 2) == 0 ? "hit " : "line ") + QByteArray::number(line) + "\n";
            environment.writeFile(QStringLiteral("p/") + name, text);
            (i % 3 == 0 ? untracked : tracked).append(name);
        }
        environment.writeFile("p/.env", "hit\n");
        // Listed without being written above: the search has to pass over a path that is no longer
        // on disk.
        tracked << QStringLiteral(".env") << QStringLiteral("gone.txt");
        tracked.sort();
        untracked.sort();
    }

    GrepSettings settings(GrepOutput output, int context, qsizetype limit) const {
        GrepSettings made;
        made.pattern = QStringLiteral("hit");
        made.output = output;
        made.context = context;
        made.limit = limit;
        // QDir::canonicalPath() gives an empty string for a folder that does not exist, so this
        // relies on the constructor having written files under `root`.
        made.confinedTo = QDir(root).canonicalPath().toUtf8();
        return made;
    }

    // The search of the whole sorted list in one piece, as one worker runs it.
    GrepJobResult inOnePiece(const GrepSettings &settings) const {
        // Each list is sorted, but the two joined are not, so the whole is sorted again; this
        // order is what the streamed result is compared with.
        QStringList all = tracked + untracked;
        all.sort();
        const GrepFileSelection chosen = grepFileChoice(root, {}, {}, std::nullopt)(all);
        return runGrepJob(chosen.pairs, settings, pelto::StopToken());
    }

    // The same search fed as git feeds it: both lists cut into pieces of `pieceSize` bytes (paths
    // split between pieces), taking turns, the tracked list with an unmerged file's stages repeated.
    GrepFolderResult streamed(const GrepSettings &settings, qsizetype pieceSize) const {
        StreamingGrep search(settings, grepFileChoice(root, {}, {}, std::nullopt), std::nullopt,
                             pelto::kStoppableTimeLimit);
        QByteArray trackedBytes, untrackedBytes;
        // `tracked[1]` is the name sorting right after ".env", \"a-b10\" with 40 files. Its path
        // goes out three times in a row, as git prints a file with three unmerged stages, and has
        // to be searched once.
        for (const QString &path : tracked) {
            const int stages = path == tracked[1] ? 3 : 1;
            for (int stage = 0; stage < stages; ++stage)
                trackedBytes += path.toUtf8() + '\0';
        }
        for (const QString &path : untracked)
            untrackedBytes += path.toUtf8() + '\0';
        // The lists differ in length, so the loop runs to the end of the longer one and each list
        // is checked before slicing: `sliced` must not start past the end. The last piece of a
        // list may be shorter than `pieceSize`.
        for (qsizetype at = 0; at < std::max(trackedBytes.size(), untrackedBytes.size()); at += pieceSize) {
            if (at < trackedBytes.size())
                search.addPiece(QByteArrayView(trackedBytes).sliced(at, std::min(pieceSize, trackedBytes.size() - at)),
                                true);
            if (at < untrackedBytes.size())
                search.addPiece(
                    QByteArrayView(untrackedBytes).sliced(at, std::min(pieceSize, untrackedBytes.size() - at)), false);
        }
        return runTask(search.finish());
    }
};

TEST(StreamingGrep, GivesWhatTheSortedListGivesInOnePiece) {
    const StreamFixture f;
    struct Case {
        GrepOutput output;
        int context;
        qsizetype limit;
    };
    // Stands for no limit: with it nothing is cut off and the number of files searched can be
    // compared as well.
    const qsizetype all = std::numeric_limits<qsizetype>::max();
    const Case cases[] = {
        {GrepOutput::lines, 0, all}, {GrepOutput::lines, 0, 1}, {GrepOutput::lines, 0, 7},
        {GrepOutput::lines, 2, all}, {GrepOutput::lines, 1, 5}, {GrepOutput::lines, 2, 40},
        {GrepOutput::files, 0, all}, {GrepOutput::files, 0, 3}, {GrepOutput::counts, 0, all},
        {GrepOutput::counts, 0, 4},
    };
    for (const Case &c : cases) {
        const GrepSettings settings = f.settings(c.output, c.context, c.limit);
        const GrepJobResult expected = f.inOnePiece(settings);
        // One byte splits every path, seven bytes cut at changing places within the names, and
        // 4096 hands over each list whole, as both are far shorter than that.
        for (const qsizetype pieceSize : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
            const GrepFolderResult found = f.streamed(settings, pieceSize);
            SCOPED_TRACE(testing::Message() << "output " << int(c.output) << ", context " << c.context << ", limit "
                                            << c.limit << ", pieces of " << pieceSize);
            EXPECT_EQ(found.found.results.texts(), expected.results.texts());
            EXPECT_EQ(found.found.truncated, expected.truncated);
            EXPECT_EQ(found.found.matchingLines, expected.matchingLines);
            // Holds for the limited cases too: the skipped \".env\" sorts before every other name,
            // so no limit is reached ahead of it.
            EXPECT_EQ(found.secretFilesSkipped, 1);
            // With a limit, how many files are read depends on how far the workers got before the
            // limit was known, so only unlimited runs have a fixed count.
            if (c.limit == all) {
                EXPECT_EQ(found.found.searched, expected.searched);
            }
        }
    }
}

TEST(StreamingGrep, ALimitedSearchLeavesTheFilesPastItsLimitUnread) {
    // Enough files for several workers; every file matches on its first line.
    testing_support::TestEnvironment environment;
    QStringList paths;
    for (int i = 0; i < 3000; ++i) {
        // Padding to four digits makes text order equal number order, which addPaths asks for and
        // which fixes the first five entries expected below.
        paths.append(QStringLiteral("f%1.txt").arg(i, 4, 10, QChar(u'0')));
        environment.writeFile(QStringLiteral("p/") + paths.last(), "hit\n");
    }
    const QString root = environment.root() + QStringLiteral("/p");
    GrepSettings settings;
    settings.pattern = QStringLiteral("hit");
    settings.limit = 5;
    StreamingGrep search(settings, grepFileChoice(root, {}, {}, std::nullopt), std::nullopt,
                         pelto::kStoppableTimeLimit);
    search.addPaths(paths);
    const GrepFolderResult found = runTask(search.finish());
    EXPECT_EQ(found.found.results.texts(), QStringList({"f0000.txt:1: hit", "f0001.txt:1: hit", "f0002.txt:1: hit",
                                                        "f0003.txt:1: hit", "f0004.txt:1: hit"}));
    EXPECT_TRUE(found.found.truncated);
    // The batches taken before the first ones were done are read; the rest are not.
    EXPECT_LT(found.found.searched, 3000 / 2);
}

TEST(StreamingGrep, SearchesARepositoryWhileGitListsIt) {
    testing_support::TestEnvironment environment;
    testing_support::GitTestRepository repository(environment.root() + QStringLiteral("/repo"));
    repository.write(".gitignore", "*.log\n");
    repository.write("b.txt", "hit in b\n");
    repository.write("d.txt", "hit in d\n");
    repository.commitAll("base");
    repository.write("a.txt", "hit in a\n");
    repository.write("c.txt", "hit in c\n");
    repository.write("noise.log", "hit in the log\n");
    GrepSettings settings;
    settings.pattern = QStringLiteral("hit");
    settings.limit = std::numeric_limits<qsizetype>::max();
    const GitFileStream stream = [](QString folder, GitListSink sink) -> QCoro::Task<bool> {
        // Standing in for git's own timing, this hands over the untracked list first. The tracked
        // b.txt and d.txt then arrive after a.txt and c.txt, so the expected order can only come
        // from the merge.
        const QByteArray cached = testing_support::runGit(folder, {"ls-files", "-z", "--cached"});
        const QByteArray others = testing_support::runGit(folder, {"ls-files", "-z", "--others", "--exclude-standard"});
        sink(others, false);
        sink(cached, true);
        co_return true;
    };
    const QString root = repository.path();
    const GrepFolderResult found = runTask(grepFolder(root, settings, grepFileChoice(root, {}, {}, std::nullopt),
                                                      stream, {}, std::nullopt, pelto::kStoppableTimeLimit));
    EXPECT_EQ(found.found.results.texts(),
              QStringList({"a.txt:1: hit in a", "b.txt:1: hit in b", "c.txt:1: hit in c", "d.txt:1: hit in d"}));
    // Outside a repository the folder is walked.
    const GitFileStream none = [](QString, GitListSink) -> QCoro::Task<bool> { co_return false; };
    const GrepFolderResult walked = runTask(grepFolder(root, settings, grepFileChoice(root, {}, {}, std::nullopt), none,
                                                       {}, std::nullopt, pelto::kStoppableTimeLimit));
    // Five, not four: the walk also brings noise.log, which `--exclude-standard` kept out of git's
    // untracked list.
    EXPECT_EQ(walked.found.results.size(), 5);
    // Git failing partway (the tracked list handed over, a path split between two pieces, then the
    // untracked run failing): the walk brings the files git had not listed, and none is read twice.
    const GitFileStream failing = [](QString folder, GitListSink sink) -> QCoro::Task<bool> {
        // The list starts with \".gitignore\", so three bytes end in the middle of the first path,
        // at \".gi\". The rest of that name comes with the second piece and must still count as
        // one path that git listed.
        const QByteArray cached = testing_support::runGit(folder, {"ls-files", "-z", "--cached"});
        sink(QByteArrayView(cached).first(3), true);
        sink(QByteArrayView(cached).sliced(3), true);
        co_return false;
    };
    const GrepFolderResult completed = runTask(grepFolder(root, settings, grepFileChoice(root, {}, {}, std::nullopt),
                                                          failing, {}, std::nullopt, pelto::kStoppableTimeLimit));
    EXPECT_EQ(completed.found.results.texts(), walked.found.results.texts());
    // Equal texts alone would miss a file without matches being read twice, such as .gitignore;
    // the count catches it.
    EXPECT_EQ(completed.found.searched, walked.found.searched);
    // The same with a tracked name that is not UTF-8: the walk names it as git did, so it too is
    // read once.
    const QByteArray oddName = QFile::encodeName(root) + "/caf\xe9.txt";
    std::FILE *odd = std::fopen(oddName.constData(), "w");
    ASSERT_NE(odd, nullptr);
    std::fputs("hit in caf\n", odd);
    std::fclose(odd);
    // Makes the odd name tracked, so the failing stream lists it. a.txt and c.txt become tracked
    // too, while the ignored noise.log stays for the walk to bring.
    testing_support::runGit(root, {"add", "--all"});
    const GrepFolderResult walkedAgain = runTask(grepFolder(root, settings, grepFileChoice(root, {}, {}, std::nullopt),
                                                            none, {}, std::nullopt, pelto::kStoppableTimeLimit));
    // The five matches from before plus the new file. An assertion, since comparing the two runs
    // proves nothing about the odd name if the walk missed it.
    ASSERT_EQ(walkedAgain.found.results.size(), 6);
    const GrepFolderResult completedAgain =
        runTask(grepFolder(root, settings, grepFileChoice(root, {}, {}, std::nullopt), failing, {}, std::nullopt,
                           pelto::kStoppableTimeLimit));
    EXPECT_EQ(completedAgain.found.results.texts(), walkedAgain.found.results.texts());
    EXPECT_EQ(completedAgain.found.searched, walkedAgain.found.searched);
}

}  // namespace
