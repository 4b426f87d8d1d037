/*
 * Exercises the atomic writes on real files: temporary names, kept modes, failures at several
 * steps, the coroutine forms and a writer process killed while it works. The program defines its
 * own close(), which serves the whole process and passes calls on until closeFault is armed; one
 * test arms it to make closing a temporary report EIO. Two helpers read the target back and list
 * its leftover siblings, so a test can check both that the content is whole and that no temporary
 * remains.
 */
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TestEnvironment;

namespace {

// A close that fails the way it can on a network file system: the descriptor is released, yet
// EIO is reported. While armed, the first close of a temporary sibling fails so, and right after it
// another file is opened, as another thread could, and gets the number just released.
struct CloseFault {
    // Atomic because any thread of the process may be inside close() while a test arms it.
    std::atomic<bool> armed{false};
    // The descriptor number whose close reported EIO; -1 until the fault has fired.
    int failed = -1;
    // The descriptor opened right after the failed close. It stays open so that the test can see
    // whether someone else closes it.
    int bystander = -1;
};
CloseFault closeFault;

// Asks the kernel for the path behind the descriptor and matches its end. readlink adds no
// terminator, hence the explicit length. A pipe or socket yields a name such as "pipe:[123]",
// which does not match.
bool isTemporarySibling(int fd) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link);
    return n > 0 && pelto::temporarySuffix().match(QString::fromLocal8Bit(link, n)).hasMatch();
}

}  // namespace

// The test program's own close comes before the C library's for the whole process, the app library
// included; unless armed it only passes the call on.
extern "C" int close(int fd) {
    using Close = int (*)(int);
    // RTLD_NEXT finds the definition that comes after this one in the search order, where a plain
    // call to close would recurse. The lookup is done once.
    static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    // The order counts: the plain load spares unarmed closes the readlink, and the exchange comes
    // last so that closing some other file does not use up the fault. If two threads close
    // temporaries at once, only the one that reads true from the exchange fails.
    if (!closeFault.armed.load() || !isTemporarySibling(fd) || !closeFault.armed.exchange(false))
        return next(fd);
    // Really releases the number. POSIX hands out the lowest free descriptor, so the open below
    // normally gets the same one.
    next(fd);
    closeFault.failed = fd;
    closeFault.bystander = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Set last, since the open above may change errno itself.
    errno = EIO;
    return -1;
}

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    // A marker instead of an empty array, so that a missing file cannot pass for an empty one in a
    // comparison.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

QStringList leftovers(const QString &folder, const QString &name) {
    // The dot in the pattern leaves out the target: "state.json.*" finds
    // state.json.4711-0a3f9c1e.tmp but not state.json.
    return QDir(folder).entryList({name + ".*"}, QDir::Files | QDir::Hidden);
}

TEST(TemporaryFile, NameIsASiblingWithPidAndEightHexDigits) {
    const QString tmp = pelto::temporaryFileFor("/data/index.json");
    const QString prefix = QStringLiteral("/data/index.json.%1-").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(tmp.startsWith(prefix)) << tmp.toStdString();
    EXPECT_TRUE(pelto::temporarySuffix().match(tmp).hasMatch());
    // Eight hex digits and the four characters of ".tmp" follow the prefix.
    EXPECT_EQ(tmp.size(), prefix.size() + 8 + 4);
    EXPECT_NE(pelto::temporaryFileFor("/data/index.json"), tmp);  // random part differs
}

TEST(TemporaryFile, SuffixPattern) {
    struct Case {
        const char *name;
        bool matches;
    };
    const Case cases[] = {
        {"index.json.4711-0a3f9c1e.tmp", true},      {"a.b.1-00000000.tmp", true},
        {"index.json.4711-0a3f9c1.tmp", false},   // seven digits
        {"index.json.4711-0A3F9C1E.tmp", false},  // capitals
        {"index.json.-0a3f9c1e.tmp", false},      // no pid
        {"index.json.4711-0a3f9c1e.tmp.bak", false}, {"index.json", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pelto::temporarySuffix().match(QString::fromUtf8(c.name)).hasMatch(), c.matches) << c.name;
}

TEST(AtomicWrite, CreatesMissingFoldersAndReplacesContent) {
    TestEnvironment env;
    const QString target = env.root() + "/a/b/c/file.txt";
    // Text beyond ASCII shows that the string form stores UTF-8.
    pelto::writeStringAtomicallySync(target, QStringLiteral("first 世界"));
    EXPECT_EQ(readAll(target), QStringLiteral("first 世界").toUtf8());
    pelto::writeBytesAtomicallySync(target, "second");
    EXPECT_EQ(readAll(target), "second");
    EXPECT_TRUE(leftovers(env.root() + "/a/b/c", "file.txt").isEmpty());
}

TEST(AtomicWrite, ReplacedFileKeepsItsMode) {
    TestEnvironment env;
    for (const mode_t mode : {mode_t(0755), mode_t(0600), mode_t(0640)}) {
        const QString target = env.root() + "/script.sh";
        // Each round starts without the file, so the mode of the round before cannot carry over.
        QFile::remove(target);
        pelto::writeBytesAtomicallySync(target, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        // A new temporary gets at most 0666 less the umask, so 0755 can only come from the file
        // being replaced.
        pelto::writeBytesAtomicallySync(target, "#!/bin/sh\necho hi\n");
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(readAll(target), "#!/bin/sh\necho hi\n");
    }
}

TEST(AtomicWrite, FailedRenameLeavesNoTemporaryAndReportsTheError) {
    TestEnvironment env;
    const QString target = env.root() + "/target";
    QDir().mkpath(target + "/inside");  // a non-empty folder cannot be replaced by a file
    try {
        pelto::writeStringAtomicallySync(target, "x");
        FAIL() << "the write should fail";
    } catch (const pelto::FileSystemError &e) {
        EXPECT_EQ(e.operation(), "replace");
        EXPECT_EQ(e.path(), target);
        // The temporary was complete by then and only the rename failed, so the empty leftovers
        // below come from the cleanup in commitStagedSync().
        EXPECT_EQ(e.osError(), EISDIR);
        EXPECT_TRUE(e.message().startsWith("Could not replace " + target + ": "));
    }
    EXPECT_TRUE(leftovers(env.root(), "target").isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST(AtomicWrite, AsyncFormsCompleteAndPassFailuresOn) {
    TestEnvironment env;
    const QString target = env.root() + "/x/async.json";
    testing_support::runTask(pelto::writeStringAtomically(target, "{\"a\":1}"));
    EXPECT_EQ(readAll(target), "{\"a\":1}");
    // Replaces the short content with a longer one, through the form that takes bytes.
    testing_support::runTask(pelto::writeBytesAtomically(target, QByteArray(100000, 'z')));
    EXPECT_EQ(readAll(target), QByteArray(100000, 'z'));

    QFile blocker(env.root() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent "folder" is a file: making it fails before anything is written.
    EXPECT_THROW(testing_support::runTask(pelto::writeStringAtomically(env.root() + "/file/child", "x")),
                 pelto::FileSystemError);
}

TEST(AtomicWrite, FailedCloseIsReportedAndClosesNoOtherDescriptor) {
    TestEnvironment env;
    const QString target = env.root() + "/state.json";
    pelto::writeStringAtomicallySync(target, "old");
    closeFault.failed = closeFault.bystander = -1;
    // Armed only after the first write, whose own temporary would otherwise have used up the
    // fault.
    closeFault.armed = true;
    try {
        pelto::writeStringAtomicallySync(target, "new");
        ADD_FAILURE() << "the write should fail";
    } catch (const pelto::FileSystemError &e) {
        EXPECT_EQ(e.operation(), "close");
        EXPECT_EQ(e.osError(), EIO);
        const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
        // The path is taken from the exception because it is the temporary's, whose random part
        // the test cannot predict.
        EXPECT_EQ(e.message().toStdString(),
                  QStringLiteral("Could not close %1: %2.").arg(e.path(), reason).toStdString());
    }
    // If the fault never fired, it must not stay armed for the closes that follow.
    closeFault.armed = false;
    ASSERT_GE(closeFault.bystander, 0) << "the temporary was never closed";
    EXPECT_EQ(closeFault.bystander, closeFault.failed);  // the premise: the number was handed out again
    // F_GETFD fails on a closed descriptor. As the bystander has the temporary's old number, a
    // second close by the write would have closed it.
    EXPECT_NE(::fcntl(closeFault.bystander, F_GETFD), -1) << "the write closed a descriptor it did not own";
    ::close(closeFault.bystander);
    // The error came before the rename, so the old content must still be there.
    EXPECT_EQ(readAll(target), "old");
    EXPECT_TRUE(leftovers(env.root(), "state.json").isEmpty());
}

TEST(AtomicWrite, FolderThatCannotBeMadeIsReportedWithTheSystemsReason) {
    TestEnvironment env;
    QFile blocker(env.root() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char *name;
        QString folder;
        // The errno value expected from making the folder.
        int error;
    };
    // Permissions would not do: the tests may run as root, who may write anywhere.
    const Case cases[] = {
        {"a file where a folder should be", env.root() + "/file/child", ENOTDIR},
        {"a file further up", env.root() + "/file/a/b", ENOTDIR},
        {"a name too long", env.root() + "/" + QString(300, QLatin1Char('n')), ENAMETOOLONG},
    };
    for (const Case &c : cases) {
        try {
            pelto::writeStringAtomicallySync(c.folder + "/x.json", "x");
            ADD_FAILURE() << c.name << ": the write should fail";
        } catch (const pelto::FileSystemError &e) {
            EXPECT_EQ(e.operation(), "create the folder") << c.name;
            // The error names the folder, not x.json, because it arises before a temporary exists.
            EXPECT_EQ(e.path(), c.folder) << c.name;
            EXPECT_EQ(e.osError(), c.error) << c.name;
            EXPECT_EQ(e.message().toStdString(), QStringLiteral("Could not create the folder %1: %2.")
                                                     .arg(c.folder, QString::fromLocal8Bit(std::strerror(c.error)))
                                                     .toStdString())
                << c.name;
        }
    }
}

// A writer killed at random moments never leaves a torn target: it holds a whole old or whole new
// content, and the only leftovers are temporaries that the suffix pattern recognises.
TEST(AtomicWrite, KilledWriterLeavesWholeOldOrNewContent) {
    TestEnvironment env;
    const QString target = env.root() + "/state.json";
    // Different letters, lengths and end marks mean that a cut-off or mixed file equals neither
    // content.
    const QByteArray contentA = QByteArray(256 * 1024, 'a') + "|end-a";
    const QByteArray contentB = QByteArray(300 * 1024, 'b') + "|end-b";
    pelto::writeBytesAtomicallySync(target, contentA);

    // The fixed seed repeats the same delays on each run, though not the exact point at which a
    // kill lands.
    QRandomGenerator random(20261217);
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starts with B because the target holds A at first, then alternates until the parent
            // kills the process.
            for (int i = 0;; ++i) {
                try {
                    pelto::writeBytesAtomicallySync(target, (i % 2) ? contentA : contentB);
                } catch (...) {
                    // _exit skips the exit handlers and stream buffers copied from the parent. The
                    // normal exit status also makes the WIFSIGNALED check below fail.
                    _exit(3);
                }
            }
        }
        // A delay from 1 ms to just under 25 ms, so that kills land at different stages of a
        // write.
        usleep(static_cast<useconds_t>(random.bounded(1000, 25000)));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped nothing changes the target any more, so the read below sees a
        // settled state.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer failed on its own in round " << round;
        const QByteArray now = readAll(target);
        ASSERT_TRUE(now == contentA || now == contentB) << "torn content in round " << round << ", size " << now.size();
    }
    // SIGKILL leaves no chance to clean up, so leftovers are allowed here as long as their names
    // can be recognised.
    for (const QString &name : leftovers(env.root(), "state.json"))
        EXPECT_TRUE(pelto::temporarySuffix().match(name).hasMatch()) << name.toStdString();
}

}  // namespace
