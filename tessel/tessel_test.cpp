/*
 * Runs real shell commands through the pseudo-terminal library and checks what comes back: wait
 * statuses, terminal output and return codes. A typical test spawns a program, wraps the result in
 * a state block, reaps it and disposes of the block. The block owns the descriptors and the
 * monitor from then on, so tests close only what they duplicated themselves. Several tests compare
 * a census of processes taken before and after, to show that neither programs nor monitors are
 * left over.
 */
#include "tessel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pty2/testing/process_census.h"

namespace {

using pty2_testing::ProcessCensus;

// execve gets a full path and does no search, but the shell needs PATH to find commands such as
// sleep and stty.
char *const kEnv[] = {const_cast<char *>("PATH=/usr/bin:/bin"), nullptr};

struct Spawned {
    int pid = 0;
    int ptm = -1;
    int statusFd = -1;
    int monitor = -1;
};

// `path` is separate from argv[0], so a test can name a program that does not exist. The terminal
// is 80 columns by 20 rows and not raw, so input is delivered line by line.
Spawned spawnShell(const char *script, const char *cwd = nullptr, const char *path = "/bin/sh") {
    std::vector<char *> argv = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(script),
                                nullptr};
    Spawned s;
    s.pid = pty2_spawn_unix(path, argv.data(), kEnv, cwd, 80, 20, 0, &s.ptm, &s.statusFd, &s.monitor);
    return s;
}

void *stateOf(const Spawned &s) { return pty2_alloc_main_state(64, s.ptm, s.statusFd, s.monitor, s.pid); }

// Blocks until the program ends; returns the reap result and its wait status.
std::pair<int, int> reapBlocking(void *state) {
    int status = 0;
    int result = pty2_reap_status(state, 1, &status);
    return {result, status};
}

// Collects the chunks in one string, so text split between two reads is still found. The 5000 ms
// apply to each wait, not to the whole call; on a timeout, an error or end of file the caller gets
// what has arrived so far.
std::string readUntil(int fd, const std::string &wanted) {
    std::string out;
    char buf[256];
    pollfd p{fd, POLLIN, 0};
    while (out.find(wanted) == std::string::npos && pty2_poll(&p, 1, 5000) > 0) {
        ssize_t n = pty2_read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Whether the thread sits in poll, which is where a blocking reap waits.
bool inPoll(pid_t tid) {
    // The first field is the number of the system call the thread is blocked in, or the word
    // "running". A thread that has gone leaves the string empty, which matches neither number.
    std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string nr;
    f >> nr;
    return nr == std::to_string(SYS_poll) || nr == std::to_string(SYS_ppoll);
}

bool waitForCensus(const ProcessCensus &expected, ProcessCensus &now) {
    // Up to 500 tries 20 ms apart, about ten seconds, since processes may take a moment to
    // disappear.
    for (int i = 0; i < 500; ++i) {
        now = ProcessCensus::take();
        if (now.within(expected))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(Tessel, SpawnRefusesNullArgumentsBeforeCreatingAnything) {
    char *argv[] = {const_cast<char *>("sh"), nullptr};
    int a = 7, b = 7, c = 7;
    const ProcessCensus before = ProcessCensus::take();
    struct Case {
        const char *name;
        const char *path;
        char *const *argv;
        char *const *envp;
        int *outPtm, *outStatus, *outMonitor;
    } cases[] = {
        {"path", nullptr, argv, kEnv, &a, &b, &c},
        {"argv", "/bin/sh", nullptr, kEnv, &a, &b, &c},
        {"envp", "/bin/sh", argv, nullptr, &a, &b, &c},
        {"out_ptm", "/bin/sh", argv, kEnv, nullptr, &b, &c},
        {"out_status_fd", "/bin/sh", argv, kEnv, &a, nullptr, &c},
        {"out_monitor_pid", "/bin/sh", argv, kEnv, &a, &b, nullptr},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(pty2_spawn_unix(k.path, k.argv, k.envp, nullptr, 80, 20, 0, k.outPtm, k.outStatus, k.outMonitor), -1)
            << k.name;
    }
    const ProcessCensus after = ProcessCensus::take();
    EXPECT_TRUE(after.within(before)) << before << " -> " << after;
}

// In the last two cases the spawn still returns a pid, because the fork worked; the child then
// fails in chdir or execve and exits with 1. In the second case `$$` is the shell's own pid, so
// the shell itself dies by the signal.
TEST(Tessel, WaitStatusComesThroughTheMonitor) {
    struct Case {
        const char *name;
        const char *script;
        const char *cwd;
        const char *path;
        bool signalled;
        int code;
    } cases[] = {
        {"exit 3", "exit 3", nullptr, "/bin/sh", false, 3},
        {"kill -9", "kill -9 $$", nullptr, "/bin/sh", true, SIGKILL},
        {"missing folder", "exit 0", "/nonexistent/folder", "/bin/sh", false, 1},
        {"missing program", "exit 0", nullptr, "/nonexistent/program", false, 1},
    };
    const ProcessCensus before = ProcessCensus::take();
    for (const Case &k : cases) {
        Spawned s = spawnShell(k.script, k.cwd, k.path);
        ASSERT_GT(s.pid, 0) << k.name;
        void *state = stateOf(s);
        ASSERT_NE(state, nullptr);
        auto [result, status] = reapBlocking(state);
        EXPECT_EQ(result, 1) << k.name;
        if (k.signalled) {
            EXPECT_TRUE(WIFSIGNALED(status)) << k.name;
            EXPECT_EQ(WTERMSIG(status), k.code) << k.name;
        } else {
            EXPECT_TRUE(WIFEXITED(status)) << k.name;
            EXPECT_EQ(WEXITSTATUS(status), k.code) << k.name;
        }
        pty2_dispose_main_state(state);
    }
    const ProcessCensus after = ProcessCensus::take();
    EXPECT_TRUE(after.within(before)) << before << " -> " << after;
}

TEST(Tessel, NonBlockingReapSettlesOnceAndSignalsStopAfterTheEnd) {
    // `read line` holds the shell until the test writes a line, so the checks before that see a
    // running program.
    Spawned s = spawnShell("read line; exit 5");
    ASSERT_GT(s.pid, 0);
    void *state = stateOf(s);
    int status = 7;
    EXPECT_EQ(pty2_reap_status(state, 0, &status), 0);
    // The 7 is overwritten with -1: no status is valid yet, although the call returned 0 for
    // "still running".
    EXPECT_EQ(status, -1);
    int wstatus = 7;
    EXPECT_EQ(pty2_waitpid(s.monitor, &wstatus, WNOHANG), 0);
    EXPECT_EQ(wstatus, 0);
    // Signal numbers of 0 and below are refused, so the answer is 0 even though the program is
    // alive.
    EXPECT_EQ(pty2_kill_shell(state, 0), 0);
    EXPECT_EQ(pty2_kill_shell(state, -1), 0);

    const char line[] = "go\n";
    // Copies the three characters without the terminating zero. The newline completes the line
    // that `read` waits for.
    std::memcpy(pty2_main_state_write_buffer(state), line, 3);
    EXPECT_EQ(pty2_write(pty2_get_ptm(state), pty2_main_state_write_buffer(state), 3), 3);
    int result = 0;
    for (int i = 0; i < 500 && (result = pty2_reap_status(state, 0, &status)) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(result, 1);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    // The first settling reaped the monitor; later calls answer from the block.
    EXPECT_EQ(pty2_waitpid(s.monitor, nullptr, WNOHANG), -ECHILD);
    EXPECT_EQ(pty2_reap_status(state, 1, &status), 1);
    EXPECT_EQ(WEXITSTATUS(status), 5);
    // The status is known by now, so no signal goes out.
    EXPECT_EQ(pty2_kill_shell(state, SIGTERM), 0);
    pty2_dispose_main_state(state);
}

TEST(Tessel, NullStateAnswers) {
    int status = 7;
    EXPECT_EQ(pty2_get_ptm(nullptr), -1);
    EXPECT_EQ(pty2_is_stopped(nullptr), 1);
    EXPECT_EQ(pty2_main_state_write_buffer(nullptr), nullptr);
    EXPECT_EQ(pty2_reap_status(nullptr, 1, &status), -1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(pty2_kill_shell(nullptr, SIGTERM), 0);
    pty2_close_ptm(nullptr);
    pty2_dispose_main_state(nullptr);
    // The size check rejects SIZE_MAX before anything is allocated.
    EXPECT_EQ(pty2_alloc_main_state(SIZE_MAX, -1, -1, -1, -1), nullptr);
}

TEST(Tessel, ClosingTheMasterStopsAndHangsUp) {
    // Seeing "ready" proves that the program already has its terminal, so closing the master will
    // reach it. `exec` replaces the shell, so the status reaped below is that of sleep itself.
    Spawned s = spawnShell("echo ready; exec sleep 30");
    void *state = stateOf(s);
    EXPECT_NE(readUntil(s.ptm, "ready").find("ready"), std::string::npos);
    EXPECT_EQ(pty2_is_stopped(state), 0);
    EXPECT_EQ(pty2_get_ptm(state), s.ptm);
    pty2_close_ptm(state);
    EXPECT_EQ(pty2_is_stopped(state), 1);
    EXPECT_EQ(pty2_get_ptm(state), -1);
    auto [result, status] = reapBlocking(state);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    pty2_dispose_main_state(state);
}

TEST(Tessel, ResizeAndDupWorkOnTheMaster) {
    // `read line` delays stty until the new size is set. The newline goes through the duplicate,
    // which shows that both descriptors lead to the same terminal.
    Spawned s = spawnShell("read line; stty size");
    void *state = stateOf(s);
    EXPECT_EQ(pty2_resize(s.ptm, 132, 43, 0, 0), 0);
    EXPECT_EQ(pty2_resize(-1, 1, 1, 0, 0), -EBADF);
    const int dup = pty2_dup_cloexec(s.ptm);
    ASSERT_GE(dup, 0);
    EXPECT_EQ(pty2_dup_cloexec(-1), -EBADF);
    EXPECT_EQ(pty2_write(dup, "\n", 1), 1);
    // The size was set as 132 columns by 43 rows, and stty prints the rows first.
    const std::string out = readUntil(dup, "43 132");
    EXPECT_NE(out.find("43 132"), std::string::npos) << out;
    // The state block knows nothing of the duplicate, so the test closes it.
    close(dup);
    EXPECT_EQ(reapBlocking(state).first, 1);
    pty2_dispose_main_state(state);
}

// The owner lets go while another thread blocks in the reap: the reaper keeps the block alive,
// learns the program's end (the hang-up) and frees it; nothing is left behind.
TEST(Tessel, DisposeDuringBlockingReapLeavesNothingBehind) {
    auto disposeWhileReaping = [] {
        Spawned s = spawnShell("read line");
        ASSERT_GT(s.pid, 0);
        void *state = stateOf(s);
        ASSERT_NE(state, nullptr);
        std::pair<int, int> reaped{};
        std::atomic<pid_t> tid{0};
        std::thread reaper([&] {
            // Published before the reap starts, so the loop below can watch for this thread to
            // block in poll. Disposing only then exercises the case where the reaper holds the
            // last reference.
            tid = gettid();
            reaped = reapBlocking(state);
        });
        // Checked every few milliseconds: a hot spin here starves the freshly started program
        // (a new session) on a busy machine, and the reap then waits for it.
        while (tid == 0 || !inPoll(tid))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Closes the master and so hangs up the shell, which ends the reaper's wait. `state` must
        // not be used here afterwards, as the reaper may already have freed it.
        pty2_dispose_main_state(state);
        reaper.join();
        EXPECT_EQ(reaped.first, 1);
    };
    // The first round may start helper threads of the runtime (a sanitizer's, for one).
    disposeWhileReaping();
    const ProcessCensus before = ProcessCensus::take();
    for (int i = 0; i < 200; ++i)
        disposeWhileReaping();
    ProcessCensus after;
    EXPECT_TRUE(waitForCensus(before, after)) << before << " -> " << after;
}

}  // namespace
