// Throughput of a program's output through a pseudo-terminal and the binding (decoded to text and
// delivered on the event loop), beside the same program writing into a plain pipe, and into a
// bare pseudo-terminal read in a tight loop (the kernel's own ceiling, without the binding). The
// binding's `deliveries` counter is how many times per run the owner's thread was handed text.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "pty2.h"
#include "src/util/unix_ffi.h"
#include "support/big_file.h"

// Runs `cat` on one large file and counts what comes back by three routes: the binding's signals
// on an event loop, a plain pipe, and direct reads of a pseudo-terminal. Each route compares its
// total with kFileBytes, so a run that loses output is reported as an error instead of a good
// speed. The file is made once, before the first timed loop, and shared by all three.
extern char **environ;

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

// 100 MB without newlines, which a terminal would expand to CR LF.
const QString &bigFile() {
    static const QString path =
        bench_support::writeBigFile("big.txt", "pseudo-terminal throughput 0123456789 ", kFileBytes);
    return path;
}

void BM_CatThroughPty(benchmark::State &state) {
    const QString path = bigFile();
    qint64 deliveries = 0;
    for (auto _ : state) {
        auto terminal = pelto::pty2::PseudoTerminal::start("cat", {path});
        qint64 chars = 0;
        bool closed = false, exited = false;
        QEventLoop loop;
        // Counts UTF-16 units, which equal bytes only because the file's text is ASCII; other text
        // would break the comparison with kFileBytes.
        QObject::connect(terminal.get(), &pelto::pty2::BlockingPseudoTerminal::out, [&](const QString &s) {
            chars += s.size();
            ++deliveries;
        });
        // The end of output and the exit code may arrive in either order, so each handler sets its
        // flag and quits only if the other has already come. Quitting on the exit code alone could
        // drop the last of the output.
        QObject::connect(terminal.get(), &pelto::pty2::BlockingPseudoTerminal::outClosed, [&] {
            closed = true;
            if (exited)
                loop.quit();
        });
        QObject::connect(terminal.get(), &pelto::pty2::BlockingPseudoTerminal::exitCodeReady, [&](int) {
            exited = true;
            if (closed)
                loop.quit();
        });
        loop.exec();
        if (chars != kFileBytes)
            state.SkipWithError("output incomplete");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    state.counters["deliveries"] =
        benchmark::Counter(static_cast<double>(deliveries), benchmark::Counter::kAvgIterations);
}

void BM_CatIntoPipe(benchmark::State &state) {
    const QByteArray path = bigFile().toUtf8();
    std::vector<char> buffer(81920);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, and its copy of the read end
        // is closed.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char *argv[] = {const_cast<char *>("cat"), const_cast<char *>(path.constData()), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0)
            std::abort();
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end before reading; while it stays open, read never
        // reports the end and the loop below would hang.
        close(fds[1]);
        qint64 total = 0;
        for (ssize_t n; (n = read(fds[0], buffer.data(), buffer.size())) > 0;)
            total += n;
        close(fds[0]);
        // Waiting comes after draining the pipe, since cat blocks once the pipe is full and would
        // never exit.
        waitpid(pid, nullptr, 0);
        if (total != kFileBytes)
            state.SkipWithError("output incomplete");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_CatThroughBarePty(benchmark::State &state) {
    auto &ffi = pelto::pty2::UnixFfi::instance();
    const QByteArray path = bigFile().toUtf8();
    std::vector<char> buffer(81920);
    char *envp[] = {nullptr};
    for (auto _ : state) {
        char *argv[] = {const_cast<char *>("cat"), const_cast<char *>(path.constData()), nullptr};
        int ptm = -1, statusFd = -1, monitor = -1;
        // The environment is empty, so the program is given by its full path rather than looked up
        // in PATH.
        const int pid = ffi.spawnUnix("/bin/cat", argv, envp, nullptr, 80, 20, 0, &ptm, &statusFd, &monitor);
        if (pid <= 0)
            std::abort();
        qint64 total = 0;
        // On Linux, reading a pseudo-terminal's main side fails with EIO once the child's side is
        // closed, so a negative result is a normal end here; the total below tells it from a read
        // that stopped early.
        for (ssize_t n; (n = ffi.read(ptm, buffer.data(), buffer.size())) > 0;)
            total += n;
        void *mainState = ffi.allocMainState(0, ptm, statusFd, monitor, pid);
        ffi.reapStatus(mainState, 1, nullptr);
        // Comes last, because reapStatus still uses the state.
        ffi.disposeMainState(mainState);
        if (total != kFileBytes)
            state.SkipWithError("output incomplete");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Wall-clock time is used because much of the work happens in the cat process, which this thread's
// CPU time leaves out. Five iterations move 500 MiB per benchmark.
BENCHMARK(BM_CatThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CatIntoPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CatThroughBarePty)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
