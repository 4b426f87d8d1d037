/*
 * Runs a program in a process group of its own and drives its pipes, time limit and exit from the
 * owner's event loop with socket notifiers and timers. While it runs, writeInput() and drain()
 * move the data; checkExit() then notices the exit without reaping, finishRun() empties the pipes,
 * and completeRun() reaps the process and emits finished. Until that reaping the zombie keeps its
 * pid and group id reserved, which is what lets signals be sent without hitting a stranger.
 * Destroying the owner early kills the group and leaves the reaping to a detached thread.
 */
#include "shared/core/child_process.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <qcoro/qcorosignal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "shared/core/orphan_reaper.h"

namespace pelto {

namespace {

// Also the largest piece that onOutput receives in one call.
constexpr qsizetype kReadChunk = 64 * 1024;

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole app; the write
// then fails with EPIPE instead. Children get the default action back when they start.
void ignoreBrokenPipesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        // Only the default action is replaced; a handler that is already installed stays in force.
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

// The descriptor becomes readable when the process exits. A result of -1 makes start() fall back
// to polling.
int openPidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Resetting the caller's variable makes a repeated call harmless and lets "fd >= 0" mean that this
// end is still open.
void closeDescriptor(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Used on the app's ends only. Each end of a pipe has its own status flags, so the program still
// gets ordinary blocking streams.
void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

struct ChildProcess::State {
    // A plain back pointer: the owner holds this state, and it is also the context object of the
    // connections, so callbacks run in its thread.
    ChildProcess *owner = nullptr;
    ChildProcessRequest request;
    ChildProcessOutcome outcome;
    pid_t pid = -1;
    bool started = false;
    bool exited = false;  // the exit is known; the process is left a zombie until reaped
    bool reaped = false;
    // Set after a completed run and after a failed start alike; it blocks a second completion and
    // a second start.
    bool done = false;
    int inFd = -1, outFd = -1, errFd = -1, pidFd = -1;
    qsizetype inputWritten = 0;
    std::unique_ptr<QSocketNotifier> inNotifier, outNotifier, errNotifier, exitNotifier;
    QTimer timeoutTimer, graceTimer, exitPoll, outputEndTimer;
    // True while the process has exited but something still holds its output open and the caller
    // allowed time for that.
    bool awaitingOutputEnd = false;

    // A negative pid addresses the whole group. Its id equals the pid because start() makes the
    // program a group leader.
    void signalGroup(int signal) const {
        // The leader stays a zombie until it is reaped, so its group id cannot be reused by then.
        if (pid > 0 && !reaped)
            ::kill(-pid, signal);
    }

    void closeInput() {
        inNotifier.reset();
        closeDescriptor(inFd);
    }

    // Needs request.input to be set, which start() checks. It runs again each time the pipe has
    // room and goes on at inputWritten: if the pipe takes 65536 of 100000 bytes, the next call
    // starts there with 34464 left.
    void writeInput() {
        const QByteArray &input = *request.input;
        while (inputWritten < input.size()) {
            const ssize_t n = ::write(inFd, input.constData() + inputWritten, size_t(input.size() - inputWritten));
            if (n > 0) {
                inputWritten += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN) {
                if (!inNotifier) {
                    inNotifier = std::make_unique<QSocketNotifier>(inFd, QSocketNotifier::Write);
                    QObject::connect(inNotifier.get(), &QSocketNotifier::activated, owner, [this] { writeInput(); });
                }
                return;
            }
            break;  // EPIPE: the program stopped reading; the rest is not wanted
        }
        // Closing is what gives the program the end of its input.
        closeInput();
    }

    // Reads what the pipe holds now; closes it at its end.
    void drain(int &fd, std::unique_ptr<QSocketNotifier> &notifier, QByteArray &into) {
        while (fd >= 0) {
            // Room for a chunk is added first and cut back to what arrived: with 10 bytes held and
            // 5 read, the size goes to 65546 and then to 15. A failed read counts as 0 and
            // restores the old size.
            const qsizetype before = into.size();
            into.resize(before + kReadChunk);
            const ssize_t n = ::read(fd, into.data() + before, size_t(kReadChunk));
            into.resize(before + std::max<ssize_t>(n, 0));
            // With a callback the chunk is copied out and removed again, so the outcome collects
            // no output and the limit below is not applied. Comparing addresses tells the callback
            // which stream it came from.
            if (n > 0 && request.onOutput) {
                const QByteArray chunk = into.sliced(before);
                into.resize(before);
                request.onOutput(chunk, &into == &outcome.errorOutput);
                continue;
            }
            if (n > 0) {
                // The limit covers both streams together and may be reached exactly: with 100
                // allowed, 60 and 40 bytes pass, 60 and 41 do not.
                if (outcome.output.size() + outcome.errorOutput.size() > request.outputLimit) {
                    tooMuchOutput();
                    return;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Empty but still open; the notifier stays and calls again when more arrives.
            if (n < 0 && errno == EAGAIN)
                return;
            // End of file, or an error that will not pass. The notifier goes first so that it
            // never watches a closed number.
            notifier.reset();
            closeDescriptor(fd);
        }
    }

    void tooMuchOutput() {
        // An ending already decided, such as a timeout, is kept.
        if (outcome.ending == ChildProcessOutcome::Ending::exited)
            outcome.ending = ChildProcessOutcome::Ending::outputTooLarge;
        outNotifier.reset();
        errNotifier.reset();
        closeDescriptor(outFd);
        closeDescriptor(errFd);
        signalGroup(SIGKILL);
        // A later timeout would overwrite the ending. The exit watch stays on, so the killed
        // process is still noticed and reaped.
        timeoutTimer.stop();
    }

    void onTimeout() {
        outcome.ending = ChildProcessOutcome::Ending::timedOut;
        // Asks the group to end first; if the run is not complete when the grace time is over,
        // graceTimer sends SIGKILL.
        signalGroup(SIGTERM);
        graceTimer.start(request.grace);
    }

    void checkExit() {
        siginfo_t info{};
        // WNOWAIT leaves the zombie in place. With WNOHANG the call also succeeds when nothing has
        // exited, leaving si_pid at 0, hence the second test.
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid)
            return;
        exited = true;
        if (info.si_code == CLD_EXITED) {
            outcome.exitCode = info.si_status;
        } else {
            // The shell's convention for death by signal: SIGKILL, number 9, gives 137.
            outcome.exitCode = 128 + info.si_status;
            outcome.signal = info.si_status;
        }
        finishRun();
    }

    void finishRun() {
        // The process descriptor stays readable after the exit, so both exit watches stop before
        // anything else or this would run again.
        exitNotifier.reset();
        exitPoll.stop();
        timeoutTimer.stop();
        // Whatever the program wrote before it ended is in the pipes now. A helper it left behind
        // may hold them open, so they are read to what they hold, not to their end, unless the
        // caller allows a while for that end.
        drain(outFd, outNotifier, outcome.output);
        drain(errFd, errNotifier, outcome.errorOutput);
        closeInput();
        // A descriptor still open after draining means that another process holds the writing end.
        // The output notifiers stay alive during the wait and go on collecting.
        if (outcome.ending == ChildProcessOutcome::Ending::exited && request.outputEndWait.count() > 0 &&
            (outFd >= 0 || errFd >= 0)) {
            awaitingOutputEnd = true;
            outputEndTimer.setSingleShot(true);
            QObject::connect(&outputEndTimer, &QTimer::timeout, owner, [this] { completeLater(); });
            outputEndTimer.start(request.outputEndWait);
            return;
        }
        completeRun();
    }

    // Called after every read while waiting for the output's end.
    void outputMayHaveEnded() {
        if (awaitingOutputEnd && outFd < 0 && errFd < 0)
            completeLater();
    }

    // From the event loop, not from inside the notifier or timer that noticed: the finished signal
    // may end the owner, and with it that notifier or timer.
    void completeLater() {
        // Cleared at once so that further reads do not queue a second completion.
        awaitingOutputEnd = false;
        outputEndTimer.stop();
        QMetaObject::invokeMethod(
            owner, [this] { completeRun(); }, Qt::QueuedConnection);
    }

    void completeRun() {
        if (done)
            return;
        outNotifier.reset();
        errNotifier.reset();
        closeDescriptor(outFd);
        closeDescriptor(errFd);
        if (outcome.ending == ChildProcessOutcome::Ending::timedOut) {
            // The terminate signal went to the whole group; whoever outlived the leader goes now.
            signalGroup(SIGKILL);
            graceTimer.stop();
        }
        // The exit is already known, so this blocking wait returns promptly. It ends the zombie,
        // and from here the pid may be reused.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The claim is given up only after the reaping, so the orphan reaper cannot take this
        // child first.
        releaseChild(pid);
        reaped = true;
        closeDescriptor(pidFd);
        done = true;
        // Last on purpose: a slot may destroy the owner and this state with it.
        emit owner->finished();
    }

    void failStart(int error) {
        outcome.ending = ChildProcessOutcome::Ending::failedToStart;
        outcome.startError = error;
        done = true;
        // Queued so that finished is emitted from the event loop and never from inside start().
        QMetaObject::invokeMethod(owner, &ChildProcess::finished, Qt::QueuedConnection);
    }

    void start();
};

void ChildProcess::State::start() {
    ignoreBrokenPipesOnce();
    int in[2], out[2], err[2];
    // Close-on-exec from the start keeps a program spawned by another thread at this moment from
    // inheriting these ends. The dup2 actions below give the child copies without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        failStart(errno);
        return;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        // Saved because the closes below may change errno.
        const int error = errno;
        ::close(in[0]), ::close(in[1]);
        failStart(error);
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        failStart(error);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Descriptors the app opened without close-on-exec must not leak into the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!request.folder.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, request.folder.constData());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Process group 0 makes the child the leader of a new group. Blocked and ignored signals would
    // otherwise pass through exec, so the mask is emptied and each signal gets its default action
    // back, SIGPIPE included.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);

    std::vector<char *> argv;
    // The path also serves as argv[0]. These pointers lead into the request's own byte arrays,
    // which must stay unchanged until the spawn has returned.
    argv.push_back(request.program.data());
    for (QByteArray &argument : request.arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    // The program gets exactly these entries; nothing is added from the app's own environment.
    for (QByteArray &entry : request.environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int error = 0;
    {
        // Claimed before anything can reap it as an orphan the app adopted.
        const std::lock_guard claims(childClaimsMutex());
        // The error is the return value, not errno. The mutex is held until the pid is claimed, so
        // even a program that ends at once is claimed in time.
        error = posix_spawn(&pid, request.program.constData(), &actions, &attributes, argv.data(), envp.data());
        if (error == 0)
            claimChild(pid);
    }
    // From here on, success or not, the child's ends are of no use to the app. Keeping the writing
    // ends open would mean that reading the output never meets its end.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (error != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        // After a failed spawn the value of pid is unspecified; -1 keeps signalGroup() and
        // processId() from using it.
        pid = -1;
        failStart(error);
        return;
    }
    started = true;
    inFd = in[1], outFd = out[0], errFd = err[0];
    setNonBlocking(inFd), setNonBlocking(outFd), setNonBlocking(errFd);

    outNotifier = std::make_unique<QSocketNotifier>(outFd, QSocketNotifier::Read);
    QObject::connect(outNotifier.get(), &QSocketNotifier::activated, owner,
                     [this] { drain(outFd, outNotifier, outcome.output), outputMayHaveEnded(); });
    errNotifier = std::make_unique<QSocketNotifier>(errFd, QSocketNotifier::Read);
    QObject::connect(errNotifier.get(), &QSocketNotifier::activated, owner,
                     [this] { drain(errFd, errNotifier, outcome.errorOutput), outputMayHaveEnded(); });
    // Without input the pipe is closed right away, so a program that reads it sees the end instead
    // of waiting.
    if (request.input && !request.input->isEmpty())
        writeInput();
    else
        closeInput();

    timeoutTimer.setSingleShot(true);
    QObject::connect(&timeoutTimer, &QTimer::timeout, owner, [this] { onTimeout(); });
    timeoutTimer.start(request.timeout);
    graceTimer.setSingleShot(true);
    QObject::connect(&graceTimer, &QTimer::timeout, owner, [this] { signalGroup(SIGKILL); });

    pidFd = openPidDescriptor(pid);
    if (pidFd >= 0) {
        exitNotifier = std::make_unique<QSocketNotifier>(pidFd, QSocketNotifier::Read);
        QObject::connect(exitNotifier.get(), &QSocketNotifier::activated, owner, [this] { checkExit(); });
    } else {
        // Kernels without process descriptors: look for the exit now and then.
        QObject::connect(&exitPoll, &QTimer::timeout, owner, [this] { checkExit(); });
        // Every 5 ms; finishRun() stops it.
        exitPoll.start(5);
    }
}

ChildProcess::ChildProcess(ChildProcessRequest request) : state_(std::make_unique<State>()) {
    state_->owner = this;
    state_->request = std::move(request);
}

ChildProcess::~ChildProcess() {
    State &s = *state_;
    // Notifiers go before the descriptors they watch.
    s.inNotifier.reset(), s.outNotifier.reset(), s.errNotifier.reset(), s.exitNotifier.reset();
    closeDescriptor(s.inFd), closeDescriptor(s.outFd), closeDescriptor(s.errFd), closeDescriptor(s.pidFd);
    if (s.started && !s.reaped) {
        s.signalGroup(SIGKILL);
        const pid_t pid = s.pid;
        // The wait happens on its own thread so that the destructor does not block. The pid is
        // copied because the state is gone by the time the thread uses it.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            releaseChild(pid);
        }).detach();
    }
}

void ChildProcess::start() {
    // One object makes one run; calling again after a start or a failed start does nothing.
    if (!state_->started && !state_->done)
        state_->start();
}

bool ChildProcess::isFinished() const { return state_->done; }

// Also -1 before the start and after a failed one. An exited process keeps its id here until it is
// reaped.
qint64 ChildProcess::processId() const { return state_->reaped ? -1 : state_->pid; }

// Moves the result out, so it is meant to be called once, after finished.
ChildProcessOutcome ChildProcess::takeOutcome() { return std::move(state_->outcome); }

QCoro::Task<ChildProcessOutcome> runChildProcess(ChildProcessRequest request) {
    ChildProcess process(std::move(request));
    auto finished = qCoro(&process, &ChildProcess::finished);
    process.start();
    // The signal cannot come before this point: start() only queues a failure, and an exit is
    // noticed only by the event loop, which has not run in between.
    co_await finished;
    co_return process.takeOutcome();
}

}  // namespace pelto
