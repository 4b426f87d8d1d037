/*
 * Checks both writers against the real file system: what a save puts in the file, what is left
 * after a save that fails, and where preview pages land. The failure is produced by lowering the
 * process's own file size limit, which has to be put back before the test goes on. Saving is a
 * coroutine, so the tests drive it to its end with runTask().
 */
#include "features/chat/ui/message/code_block_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "testing/wait.h"

namespace pelto {
namespace {

// The marker text keeps a file that cannot be opened apart from an empty one when a comparison
// fails.
QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(CodeBlockFilesTest, SaveEndsTheCodeWithOneLineBreak) {
    QTemporaryDir folder;
    for (const auto &[code, written] :
         std::vector<std::pair<QString, QByteArray>>{{QStringLiteral("print(1)"), "print(1)\n"},
                                                     {QStringLiteral("print(1)\n"), "print(1)\n"},
                                                     {QStringLiteral("名字 = 1"), "名字 = 1\n"}}) {
        // The path is the same in each round, so the second and third saves also replace an
        // existing file.
        const QString path = folder.filePath(QStringLiteral("snippet.py"));
        testing_support::runTask(saveCodeToFile(path, code));
        EXPECT_EQ(contentOf(path), written);
    }
}

// A write that fails halfway (here: past the process's file size limit, as a full disk would) must
// leave the chosen file as it was, not cut short.
TEST(CodeBlockFilesTest, FailedSaveLeavesTheFileAsItWas) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kept.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old content\n");
    }
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; ignored, it lets the write past the limit
    // fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again. 4096 bytes is far below
    // the 100001 that the save needs.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        testing_support::runTask(saveCodeToFile(path, QString(100000, u'x')));
    } catch (const std::exception &) {
        threw = true;
    }
    // Restored before the expectations, so that neither they nor later tests run under the small
    // limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(contentOf(path), QByteArray("the old content\n"));
    // The failed save must not leave its temporary file beside the target either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});
}

TEST(CodeBlockFilesTest, PreviewPageGoesIntoANewTemporaryFolder) {
    const QString first = writePreviewPage(QStringLiteral("<p>one</p>"));
    const QString second = writePreviewPage(QStringLiteral("<p>two</p>"));
    EXPECT_NE(first, second);
    for (const QString &path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.fileName(), QStringLiteral("index.html"));
        EXPECT_TRUE(info.dir().dirName().startsWith(QStringLiteral("pelto-preview-")));
        EXPECT_EQ(info.dir().absolutePath(),
                  QFileInfo(QDir::tempPath()).absoluteFilePath() + u'/' + info.dir().dirName());
    }
    EXPECT_EQ(contentOf(second), QByteArray("<p>two</p>"));
    // writePreviewPage() leaves its folders in place, so the test removes them itself.
    QDir(QFileInfo(first).path()).removeRecursively();
    QDir(QFileInfo(second).path()).removeRecursively();
}

}  // namespace
}  // namespace pelto
