/*
 * Checks on a real directory tree which files may be read and which folders may be opened or made.
 * The fixture lays out a permitted folder "p" beside a folder "outside", and each test adds the
 * links and pipes it needs. Tables of cases then tell a refusal from an ordinary file system error
 * by the exception type, and the disk is inspected afterwards for folders that must not have been
 * made.
 */
#include "shared/core/file_inside_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shared/core/file_name_text.h"
#include "testing/test_environment.h"

using namespace pelto;
using testing_support::TestEnvironment;

namespace {

// Each test gets a fresh fixture, so links and folders made by one test are not seen by the next.
// The two files differ in content, which shows which of them was really read.
class FileInsideFolder : public ::testing::Test {
protected:
    FileInsideFolder() {
        environment_.writeFile("p/notes.txt", "notes");
        environment_.writeFile("outside/key.txt", "key");
        QDir().mkpath(path("p/sub"));
    }

    // Absolute paths serve as link targets too, so a link's meaning does not depend on where it
    // lies.
    QString path(const QString &relative) const { return environment_.root() + u'/' + relative; }
    void link(const QString &target, const QString &relative) const {
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }

    TestEnvironment environment_;
};

TEST_F(FileInsideFolder, ReadsOnlyRegularFilesThatReallyLieInside) {
    link(path("p/notes.txt"), "p/same.txt");
    link(path("outside/key.txt"), "p/key.txt");
    link(path("outside"), "p/linked");
    ASSERT_EQ(::mkfifo(fileNameBytes(path("p/pipe")).constData(), 0600), 0);
    // A link may be made before its target; the pipe it names follows on the next line.
    link(path("outside/fifo"), "p/pipe-outside");
    ASSERT_EQ(::mkfifo(fileNameBytes(path("outside/fifo")).constData(), 0600), 0);

    struct Case {
        const char *name;
        QString relative;
        QString reason;  // empty: read
    };
    // The expected sentences contain this path as written, while the code reports resolved ones,
    // so the test relies on the root having no links in it.
    const QString p = path("p");
    const Case cases[] = {
        {"a plain file", "p/notes.txt", {}},
        {"a link to a file inside", "p/same.txt", {}},
        {"a link to a file outside", "p/key.txt", "it leads to " + path("outside/key.txt") + ", outside " + p},
        {"a file below a linked folder outside", "p/linked/key.txt",
         "it leads to " + path("outside/key.txt") + ", outside " + p},
        // Refused before anyone waits for a writer.
        {"a named pipe", "p/pipe", "it is a named pipe, not a regular file"},
        {"a link to a named pipe outside", "p/pipe-outside", "it is a named pipe, not a regular file"},
        {"a folder", "p/sub", "it is a folder, not a regular file"},
    };
    // A case that is read must yield the content and real path of p/notes.txt, also when it was
    // reached through p/same.txt. A readable case that is refused fails in the handler, since its
    // expected reason is empty.
    for (const Case &c : cases) {
        try {
            QString real;
            const FileDescriptor file = openFileInside(path(c.relative), p, &real);
            EXPECT_TRUE(c.reason.isEmpty()) << c.name << " was read";
            EXPECT_EQ(readUpTo(file, 100, c.relative), "notes") << c.name;
            EXPECT_EQ(real, path("p/notes.txt")) << c.name;
        } catch (const RefusedFileError &refused) {
            EXPECT_EQ(refused.reason(), c.reason) << c.name;
            EXPECT_EQ(refused.path(), path(c.relative)) << c.name;
        }
    }
    // Without a folder only the kind counts.
    EXPECT_EQ(readUpTo(openFileInside(path("p/key.txt"), QString()), 100, "key"), "key");
    // RefusedFileError derives from FileSystemError, so its handler must stand first or the
    // general one would take refusals too.
    try {
        openFileInside(path("p/missing.txt"), p);
        ADD_FAILURE() << "a missing file was opened";
    } catch (const RefusedFileError &) {
        ADD_FAILURE() << "a missing file is no refusal";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.osError(), ENOENT);
    }
}

TEST_F(FileInsideFolder, ReadsAtMostTheBound) {
    environment_.writeFile("p/long.txt", QByteArray(200000, 'x'));
    const FileDescriptor file = openFileInside(path("p/long.txt"), path("p"));
    // The bound lies above one 64 KiB chunk, so the last chunk must be cut short: 65536 + 4464 =
    // 70000.
    EXPECT_EQ(readUpTo(file, 70000, "long").size(), 70000);
    // Reading goes on from the position the first call left: 200000 - 70000 = 130000, and the
    // file's end stops it well before the bound.
    EXPECT_EQ(readUpTo(file, 1000000, "long").size(), 130000);
}

TEST_F(FileInsideFolder, FoldersForWritingAreMadeInsideAndNeverThroughALinkOut) {
    // One link leaves the folder, one stays inside it, and one points to a target that does not
    // exist.
    link(path("outside"), "p/out");
    link(path("p/sub"), "p/alias");
    link(path("nowhere/at-all"), "p/dangling");
    const QString p = path("p");

    const FileDescriptor made = openFolderInside(path("p/new/deeper"), p, true);
    EXPECT_TRUE(made.isOpen());
    EXPECT_TRUE(QFileInfo(path("p/new/deeper")).isDir());
    // A link that stays inside is followed, so "inner" appears in p/sub, the folder behind the
    // alias.
    EXPECT_TRUE(openFolderInside(path("p/alias/inner"), p, true).isOpen());
    EXPECT_TRUE(QFileInfo(path("p/sub/inner")).isDir());

    struct Case {
        const char *name;
        QString folder;
        bool refused;  // else an error of the file system
    };
    // The dangling link has no real place to judge, so it ends as a file system error. The last
    // case is refused by its written path alone, before any folder is opened.
    const Case cases[] = {
        {"a linked folder outside", path("p/out"), true},
        {"a folder to make below a linked folder outside", path("p/out/made"), true},
        {"a link that leads nowhere", path("p/dangling/made"), false},
        {"a folder outside as written", path("outside/x"), true},
    };
    for (const Case &c : cases) {
        try {
            openFolderInside(c.folder, p, true);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const RefusedFileError &refused) {
            EXPECT_TRUE(c.refused) << c.name << ": " << refused.what();
        } catch (const FileSystemError &error) {
            EXPECT_FALSE(c.refused) << c.name << ": " << error.what();
        }
    }
    // An exception alone would not show that nothing was made first, so the disk is checked as
    // well.
    EXPECT_FALSE(QFileInfo::exists(path("outside/made")));
    EXPECT_FALSE(QFileInfo::exists(path("outside/x")));
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
    try {
        openFolderInside(path("p/out/made"), p, true);
    } catch (const RefusedFileError &refused) {
        // The sentence names p/out, not p/out/made: the walk stops at the first level that leads
        // out.
        EXPECT_EQ(refused.reason(), path("p/out") + " leads to " + path("outside") + ", outside " + p);
    }
}

}  // namespace
