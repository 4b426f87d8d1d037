#include "src/pty.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "pty2/testing/process_census.h"
#include "src/pty_error.h"
#include "src/util/pty_mailbox.h"
#include "testing/wait.h"

namespace pelto::pty2 {
namespace {

using pty2_testing::ProcessCensus;
using testing_support::waitUntil;

// Collects what a terminal delivers.
struct Session {
    std::unique_ptr<BlockingPseudoTerminal> terminal;
    QString text;
    int chunks = 0;
    bool closed = false;
    std::optional<int> exitCode;

    explicit Session(std::unique_ptr<BlockingPseudoTerminal> t) : terminal(std::move(t)) {
        QObject::connect(terminal.get(), &BlockingPseudoTerminal::out, [this](const QString &s) {
            text += s;
            ++chunks;
        });
        QObject::connect(terminal.get(), &BlockingPseudoTerminal::outClosed, [this] { closed = true; });
        QObject::connect(terminal.get(), &BlockingPseudoTerminal::exitCodeReady, [this](int code) { exitCode = code; });
    }

    static Session shell(const QString &script, const QString &cwd = {}, const QMap<QString, QString> &env = {}) {
        return Session(PseudoTerminal::start("sh", {"-c", script}, env, cwd));
    }

    bool finish(int ms = 20000) {
        return waitUntil([this] { return closed && exitCode.has_value(); }, ms);
    }
};

// About 480 KB of lines as a user might paste them: far more than a pseudo-terminal buffers, with
// multi-byte characters and no control characters the line discipline would act on.
QString pasteText() {
    QString text;
    for (int line = 0; line < 9000; ++line)
        text += QString::fromUtf8("paste line %1 \u00e9\u20ac\U0001F600 abcdefghijklmnopqrstuvwxyz\n")
                    .arg(line, 6, 10, QChar('0'));
    return text;
}

TEST(PseudoTerminal, ProgramsEndWithTheirExitCode) {
    struct Case {
        const char *name;
        QString executable;
        QStringList arguments;
        QString cwd;
        int exitCode;
    } cases[] = {
        {"exit 3", "sh", {"-c", "exit 3"}, {}, 3},
        {"killed by signal 9", "sh", {"-c", "kill -9 $$"}, {}, 137},
        {"missing working folder", "sh", {"-c", "exit 0"}, "/nonexistent/folder", 1},
        {"missing program path", "/nonexistent/program", {}, {}, 1},
        {"program not on PATH", "no-such-program-pelto", {}, {}, 1},
    };
    for (const Case &c : cases) {
        Session s(PseudoTerminal::start(c.executable, c.arguments, {}, c.cwd));
        ASSERT_TRUE(s.finish()) << c.name;
        EXPECT_EQ(s.exitCode, c.exitCode) << c.name;
        EXPECT_TRUE(s.terminal->isOutClosed()) << c.name;
    }
}

TEST(PseudoTerminal, OutputArrivesAsText) {
    struct Case {
        const char *name;
        const char *script;
        QString expected;
    } cases[] = {
        {"buffered when the program exits", "printf 'bye'", "bye"},
        {"character split across two reads", "printf 'a\\342\\202'; sleep 0.3; printf '\\254b'",
         QString::fromUtf8("a\u20acb")},
        {"incomplete character at the very end", "printf 'z\\342\\202'",
         QString("z") + QChar(QChar::ReplacementCharacter)},
    };
    for (const Case &c : cases) {
        Session s = Session::shell(c.script);
        ASSERT_TRUE(s.finish()) << c.name;
        EXPECT_EQ(s.text, c.expected) << c.name;
    }
}

TEST(PseudoTerminal, EnvironmentIsSmallAndTheCallersEntriesWin) {
    qputenv("PELTO_PTY_NOT_PASSED", "leak");
    Session s = Session::shell(
        "printf '%s|%s|%s|%s' \"$TERM\" \"$LANG\" \"$FOO\" "
        "\"$PELTO_PTY_NOT_PASSED\"",
        {}, {{"TERM", "dumb"}, {"FOO", "bar"}});
    ASSERT_TRUE(s.finish());
    EXPECT_EQ(s.text, "dumb|en_US.UTF-8|bar|");
    qunsetenv("PELTO_PTY_NOT_PASSED");
}

TEST(PseudoTerminal, WrittenTextReachesTheProgramAndResizeIsSeen) {
    QTemporaryDir dir;
    Session s = Session::shell("read line; printf 'got:%s ' \"$line\"; pwd; stty size", dir.path());
    s.terminal->resize(100, 37);
    s.terminal->write(QString::fromUtf8("h\u00e9llo\n"));
    ASSERT_TRUE(s.finish());
    EXPECT_TRUE(s.text.contains(QString::fromUtf8("got:h\u00e9llo ") + QDir(dir.path()).canonicalPath()))
        << s.text.toStdString();
    EXPECT_TRUE(s.text.contains("37 100")) << s.text.toStdString();
    EXPECT_EQ(s.exitCode, 0);
}

// The paste is queued, so the caller's thread goes on while the program sleeps without reading.
TEST(PseudoTerminal, PasteIntoAProgramThatDoesNotReadReturnsAtOnce) {
    Session s = Session::shell("echo ready; exec sleep 20");
    ASSERT_TRUE(waitUntil([&] { return s.text.contains("ready"); }));
    // A write that waits for the program stays blocked in the kernel even after the program has
    // ended, where nothing this test could do reaches it: the watchdog ends the run instead.
    std::mutex mutex;
    std::condition_variable returnedChanged;
    bool returned = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!returnedChanged.wait_for(lock, std::chrono::seconds(60), [&] { return returned; })) {
            std::fprintf(stderr, "The paste is still blocked in its write after 60 s.\n");
            std::abort();
        }
    });
    s.terminal->write(pasteText());
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    returnedChanged.notify_all();
    watchdog.join();
    // Still asleep: the write did not wait for the program to read or to end.
    EXPECT_FALSE(s.exitCode.has_value());
    EXPECT_TRUE(s.terminal->kill(SIGTERM));
    ASSERT_TRUE(s.finish());
}

// Queued text goes out in the order it was written, across writes, as fast as the program reads;
// the end-of-file character after it ends the program's input.
TEST(PseudoTerminal, PastedTextReachesAReadingProgramInOrder) {
    QTemporaryDir dir;
    Session s = Session::shell("cat > pasted.txt", dir.path());
    const QString paste = pasteText();
    const qsizetype third = paste.size() / 3;
    s.terminal->write(paste.first(third));
    s.terminal->write(paste.sliced(third, third));
    s.terminal->write(paste.sliced(2 * third));
    s.terminal->write(QString(QChar(4)));
    ASSERT_TRUE(s.finish(120000));
    EXPECT_EQ(s.exitCode, 0);
    QFile file(dir.filePath("pasted.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray arrived = file.readAll();
    const QByteArray expected = paste.toUtf8();
    const auto mismatch = std::mismatch(arrived.begin(), arrived.end(), expected.begin(), expected.end());
    EXPECT_TRUE(arrived == expected) << arrived.size() << " of " << expected.size()
                                     << " bytes arrived; first difference at " << (mismatch.first - arrived.begin());
}

TEST(PseudoTerminal, ASecondTerminateOnlyClosesTheMaster) {
    Session s = Session::shell("trap '' TERM HUP; echo ready; while :; do sleep 0.1; done");
    ASSERT_TRUE(waitUntil([&] { return s.text.contains("ready"); }));
    EXPECT_TRUE(s.terminal->kill(SIGTERM));
    EXPECT_FALSE(s.terminal->kill(SIGTERM));
    EXPECT_FALSE(s.terminal->kill(12345));  // unknown signals are sent as SIGTERM
    // The program ignores both, so it is still running for the kill that cannot be ignored.
    EXPECT_TRUE(s.terminal->kill(SIGKILL)) << s.text.toStdString();
    ASSERT_TRUE(s.finish());
    EXPECT_EQ(s.exitCode, 137) << s.text.toStdString();
}

// A cat of a large file arrives complete and in order; after the listener cancels, the rest is
// drained and dropped so the program still finishes.
TEST(PseudoTerminal, LargeOutputArrivesComplete) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const qint64 megabytes = 16;
#else
    const qint64 megabytes = 100;
#endif
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    // No newlines (the terminal would turn them into CR LF); multi-byte characters straddle the
    // reads.
    QByteArray block;
    while (block.size() < 1024 * 1024)
        block += QString::fromUtf8("terminal \u00e9\u20ac\U0001F600 0123456789 ").toUtf8();
    block.truncate(block.lastIndexOf(' ') + 1);
    QByteArray expectedHash;
    qint64 expectedChars = 0;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QString blockText = QString::fromUtf8(block);
        for (qint64 written = 0; written < megabytes * 1024 * 1024; written += block.size()) {
            f.write(block);
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(blockText.utf16()), blockText.size() * 2));
            expectedChars += blockText.size();
        }
        expectedHash = hash.result();
    }

    auto terminal = PseudoTerminal::start("cat", {path});
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 chars = 0;
    bool closed = false;
    std::optional<int> exitCode;
    QObject::connect(terminal.get(), &BlockingPseudoTerminal::out, [&](const QString &s) {
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(s.utf16()), s.size() * 2));
        chars += s.size();
    });
    QObject::connect(terminal.get(), &BlockingPseudoTerminal::outClosed, [&] { closed = true; });
    QObject::connect(terminal.get(), &BlockingPseudoTerminal::exitCodeReady, [&](int code) { exitCode = code; });
    ASSERT_TRUE(waitUntil([&] { return closed && exitCode; }, 600000));
    EXPECT_EQ(chars, expectedChars);
    EXPECT_EQ(hash.result(), expectedHash);
    EXPECT_EQ(exitCode, 0);

    Session cancelled(PseudoTerminal::start("cat", {path}));
    ASSERT_TRUE(waitUntil([&] { return cancelled.chunks > 0; }));
    cancelled.terminal->cancelOut();
    const int chunksAtCancel = cancelled.chunks;
    ASSERT_TRUE(cancelled.finish(600000));
    EXPECT_EQ(cancelled.chunks, chunksAtCancel);
    EXPECT_EQ(cancelled.exitCode, 0);
}

// While the owner's thread is busy, output waits in a mailbox of bounded size: the reader stops
// reading, so the program blocks in its writes. Once the owner's event loop runs again everything
// arrives, in order. The program counts the blocks it has written completely in a file.
TEST(PseudoTerminal, OutputWaitsInABoundedMailboxWhileTheOwnerIsBusy) {
    constexpr int kBlocks = 16;
    constexpr qsizetype kBlockBytes = 1024 * 1024;
    QTemporaryDir dir;
    QByteArray block;
    while (block.size() < kBlockBytes)
        block += "bounded mailbox 0123456789 ";
    block.truncate(kBlockBytes);
    {
        QFile f(dir.filePath("block.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(block);
    }
    const QString countPath = dir.filePath("count");
    Session s = Session::shell(QString("i=0; while [ $i -lt %1 ]; do cat block.txt; i=$((i+1)); echo $i > count.new; "
                                       "mv count.new count; done")
                                   .arg(kBlocks),
                               dir.path());
    const auto blocksWritten = [&] {
        QFile f(countPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    };
    // No event loop runs here. Once the program has stopped making progress (or has finished), see
    // how far it got.
    int written = 0;
    int still = 0;
    for (int waited = 0; waited < 600 && written < kBlocks && still < 10; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int now = blocksWritten();
        still = now == written && now > 0 ? still + 1 : 0;
        written = now;
    }
    // The mailbox holds text as UTF-16; the kernel's buffers and the chunk in the reader's hands
    // stay well below one more block.
    const qsizetype boundBlocks = PtyMailbox::kHeldTextBound / 2 / kBlockBytes;
    EXPECT_GE(written, 1);
    EXPECT_LE(written, boundBlocks + 1);

    ASSERT_TRUE(s.finish(600000));
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.text.size(), kBlocks * kBlockBytes);
    const QString blockText = QString::fromLatin1(block);
    bool inOrder = s.text.size() == kBlocks * kBlockBytes;
    for (int i = 0; inOrder && i < kBlocks; ++i)
        inOrder = QStringView(s.text).sliced(i * kBlockBytes, kBlockBytes) == blockText;
    EXPECT_TRUE(inOrder);
}

// With every descriptor in use, the start fails where the descriptors run out (the wake-up
// descriptor, the pseudo-terminal, the status pipe), typed and leaving nothing open. Handing back
// one descriptor at a time walks through those stages in order until the start succeeds; the walk
// tolerates a runtime helper that briefly takes a freed descriptor, which only stretches a stage.
TEST(PseudoTerminal, StartFailuresAreTypedAndCleanedUp) {
    // The native library must already be loaded: loading it needs a descriptor of its own.
    {
        Session warm = Session::shell("exit 0");
        ASSERT_TRUE(warm.finish());
    }
    ASSERT_TRUE(waitUntil([] { return ProcessCensus::take().children == 0; }, 20000));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const ProcessCensus before = ProcessCensus::take();
    int highest = 0;
    for (const QString &name : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System))
        highest = std::max(highest, name.toInt());
    // Room above the descriptors open now, so the walk has enough to hand back however densely
    // the process's descriptors happen to be packed.
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(highest + 1 + 32), saved.rlim_max);
    std::vector<int> fillers;
    const auto restoreDescriptors = [&] {
        for (int fd : fillers)
            ::close(fd);
        fillers.clear();
        return setrlimit(RLIMIT_NOFILE, &saved) == 0;
    };
    // Whatever happens below, the process gets its descriptors and limit back: a test that ends
    // early must not leave the rest of the program (and the leak checker at exit) starved.
    const auto restoreOnExit = qScopeGuard(restoreDescriptors);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    ASSERT_GE(fillers.size(), 8u) << "too few descriptors below the limit for the walk";
    // The walk relies on a freed descriptor being handed out again at once.
    ::close(fillers.back());
    fillers.pop_back();
    const int probe = eventfd(0, EFD_CLOEXEC);
    if (probe < 0)
        GTEST_SKIP() << "this system does not hand a freed descriptor out again at once";
    fillers.push_back(probe);

    const std::vector<std::string> stages = {"alloc failed", "openpty failed", "fork failed.", "dup failed", "started"};
    std::vector<std::string> seen;
    std::unique_ptr<BlockingPseudoTerminal> started;
    for (int attempt = 0; attempt < 64 && !started; ++attempt) {
        std::string message;
        try {
            started = PseudoTerminal::start("sh", {"-c", "exit 0"});
            message = "started";
        } catch (const PtyError &e) {
            message = e.what();
        }
        if (seen.empty() || seen.back() != message)
            seen.push_back(message);
        if (!started && !fillers.empty()) {
            ::close(fillers.back());
            fillers.pop_back();
        }
    }
    ASSERT_TRUE(restoreDescriptors());

    std::string walk;
    for (const std::string &m : seen)
        walk += "[" + m + "] ";
    std::vector<size_t> ranks;
    for (const std::string &m : seen) {
        const auto at = std::find(stages.begin(), stages.end(), m);
        ASSERT_NE(at, stages.end()) << walk;
        ranks.push_back(static_cast<size_t>(at - stages.begin()));
    }
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end())) << walk;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "alloc failed") << walk;
    EXPECT_EQ(seen.back(), "started") << walk;
    for (const char *stage : {"openpty failed", "fork failed."})
        EXPECT_NE(std::find(seen.begin(), seen.end(), stage), seen.end()) << stage << ": " << walk;

    if (started) {
        Session last(std::move(started));
        ASSERT_TRUE(last.finish());
        EXPECT_EQ(last.exitCode, 0);
    }
    // The last terminal's threads end shortly after it is destroyed.
    waitUntil([&] { return ProcessCensus::take().within(before); }, 20000);
    const ProcessCensus after = ProcessCensus::take();
    EXPECT_TRUE(after.within(before)) << before << " -> " << after;
}

// Destroying a terminal while its exit thread blocks in the reap: the program hangs up, the
// threads finish and release the native state, and no descriptor, thread or zombie is left.
TEST(PseudoTerminal, DisposeDuringBlockingReapLeavesNothingBehind) {
    auto disposeWhileReaping = [](bool waitForProgram) {
        Session s = Session::shell("echo ready; read line");
        if (waitForProgram)
            ASSERT_TRUE(waitUntil([&] { return s.text.contains("ready"); }));
        s.terminal.reset();
    };
    // The first round may start helper threads of the runtime (a sanitizer's, for one).
    disposeWhileReaping(true);
    ASSERT_TRUE(waitUntil([] { return ProcessCensus::take().children == 0; }, 20000));
    const ProcessCensus before = ProcessCensus::take();
    for (int i = 0; i < 200; ++i) {
        // Now and then right after the start, before the threads have settled.
        disposeWhileReaping(i % 4 != 0);
    }
    ProcessCensus after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = ProcessCensus::take();
            return after.within(before);
        },
        60000))
        << before << " -> " << after;
}

// Destroying a terminal while a paste waits for a program that does not read: the queued text is
// dropped, the program hangs up, and no thread, descriptor or child is left.
TEST(PseudoTerminal, DisposeDuringPendingWriteLeavesNothingBehind) {
    const QString paste = pasteText();
    auto disposeWhileWriting = [&](bool waitForProgram) {
        Session s = Session::shell("echo ready; exec sleep 60");
        if (waitForProgram)
            ASSERT_TRUE(waitUntil([&] { return s.text.contains("ready"); }));
        s.terminal->write(paste);
        s.terminal.reset();
    };
    disposeWhileWriting(true);
    ASSERT_TRUE(waitUntil([] { return ProcessCensus::take().children == 0; }, 20000));
    const ProcessCensus before = ProcessCensus::take();
    for (int i = 0; i < 200; ++i)
        disposeWhileWriting(i % 4 != 0);
    ProcessCensus after;
    EXPECT_TRUE(waitUntil(
        [&] {
            after = ProcessCensus::take();
            return after.within(before);
        },
        60000))
        << before << " -> " << after;
}

}  // namespace
}  // namespace pelto::pty2
