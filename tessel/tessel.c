/* The pseudo-terminal library. The caller's process never parents the program: it forks a
 * monitor, the monitor forks the program and reports the program's pid and, later, its wait
 * status through a pipe, four bytes each. The caller only ever waits for the monitor. */
#define _GNU_SOURCE
#include "tessel.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#define TESSEL_API __attribute__((visibility("default")))

/* One block per terminal, shared by its threads. The mutex guards the fields, except that `ptm`
   and `stopped` may also be read without it. The block is freed by whoever drops the last
   reference, be it the owner or a blocking reaper. */
typedef struct pty2_main_state {
    int32_t ptm;
    uint8_t stopped;
    /* Once this is 1 the answer is final: check_status returns it without touching the pipe again.
       `status_valid` then tells a real wait status from one that was lost. */
    uint8_t status_known;
    uint8_t status_valid;
    uint8_t mutex_ready;
    /* Read end of the status pipe, -1 once closed. */
    int32_t status_fd;
    /* Becomes -1 when a thread takes over the duty to wait for the monitor, so the same pid is not
       waited for twice. */
    int32_t monitor_pid;
    /* Also the program's process group id, since the program calls setsid. */
    int32_t shell_pid;
    int32_t wait_status;
    /* Threads polling `status_fd` right now without the mutex. While this is above 0 the
       descriptor stays open. */
    int32_t waiters;
    /* One for the owner and one for each blocking reaper. */
    int32_t refs;
    pthread_mutex_t mutex;
} pty2_main_state;

/* The write buffer follows the header, aligned for any use the caller makes of it. */
#define HEADER_SIZE \
    ((sizeof(pty2_main_state) + _Alignof(max_align_t) - 1) / _Alignof(max_align_t) * _Alignof(max_align_t))

static int neg_errno(int e) { return e > 0 ? -e : -1; }

/* Gives the exclusive upper bound for close_from and keeps its fallback loop bounded: a soft limit
   of 1024 gives 1024, one of 1048576 gives 65536, and an unlimited or unreadable one gives 4096. */
static int descriptor_limit(void) {
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return 4096;
    if (rl.rlim_cur > 65536)
        return 65536;
    return (int)rl.rlim_cur;
}

/* Closes every descriptor in [first, limit) except `keep` (-1 keeps none). */
static void close_from(int first, int limit, int keep) {
    if (first >= limit)
        return;
    /* Splits the range around `keep`: (3, 1024, 7) closes 3 to 6 and 8 to 1023. If `keep` equals
       `first`, the left half is empty and returns at once. */
    if (keep >= first && keep < limit) {
        close_from(first, keep, -1);
        close_from(keep + 1, limit, -1);
        return;
    }
    /* close_range takes an inclusive last descriptor, hence limit - 1. If the call fails, the loop
       closes one by one, and numbers that are not open merely return an error. */
    if (close_range((unsigned)first, (unsigned)(limit - 1), 0) == 0)
        return;
    for (int fd = first; fd < limit; fd++)
        close(fd);
}

static void set_cloexec(int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags >= 0)
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

/* Unlike set_cloexec this reports failure, and the spawn gives up on it. A write end of the status
   pipe leaked into another program would hold back the end of file that tells the reader the
   monitor is gone. */
static int mark_cloexec(int fd) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0)
        return -1;
    return fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

/* Resumes after a short write and retries when a signal interrupts. A return of 0 from write
   counts as failure, so the loop cannot spin without progress. */
static int write_exact(int fd, const void *buf, size_t len) {
    const char *p = buf;
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        len -= (size_t)n;
    }
    return 0;
}

/* Returns the number of bytes read before end of file or an error. */
static size_t read_exact(int fd, void *buf, size_t len) {
    char *p = buf;
    size_t done = 0;
    while (done < len) {
        ssize_t n = read(fd, p + done, len - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done;
}

/* The guard matters because waitpid takes 0 and negative values as groups of children, and -1 as
   any child. Callers pass -1 when they were handed no monitor. */
static void wait_blocking(pid_t pid) {
    if (pid <= 0)
        return;
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
}

static int dup2_retry(int from, int to) {
    int r;
    do
        r = dup2(from, to);
    while (r < 0 && errno == EINTR);
    return r;
}

/* The program: becomes a session leader on the slave and replaces itself. Never returns. */
static void run_program(int slave, int ptm, int status_write, int limit, const char *path, char *const *argv,
                        char *const *envp, const char *cwd) {
    close(status_write);
    close(ptm);
    /* The order is fixed: setsid leaves the process without a controlling terminal, and only a
       session leader without one can claim the slave through TIOCSCTTY. It also makes the pid the
       group id, which pty2_kill_shell relies on. */
    if (setsid() < 0)
        _exit(1);
    if (ioctl(slave, TIOCSCTTY, 0) < 0)
        _exit(1);
    for (int fd = 0; fd <= 2; fd++)
        if (dup2_retry(slave, fd) < 0)
            _exit(1);
    if (slave > 2)
        close(slave);
    close_from(3, limit, -1);
    /* The spawn counts as successful once the monitor has forked, so a failure in this function
       shows only as the program's end. A missing folder or program gives exit code 1, which is
       wait status 256. */
    if (cwd && chdir(cwd) != 0)
        _exit(1);
    execve(path, argv, envp);
    _exit(1);
}

/* The monitor: forks the program, reports its pid, waits for it and reports its status. */
static void run_monitor(int slave, int ptm, int status_read, int status_write, int limit, const char *path,
                        char *const *argv, char *const *envp, const char *cwd) {
    close(status_read);
    /* A blocked signal mask and ignored signals survive both fork and execve. Resetting them
       before the fork below keeps the caller's settings away from the program. */
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, NULL);
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig <= 31; sig++)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, NULL);

    pid_t program = fork();
    if (program < 0) {
        /* The negative errno takes the place of the pid, for instance -11 for EAGAIN.
           pty2_spawn_unix rejects values that are not positive. It is computed first because the
           calls after it may change errno. */
        int32_t failure = neg_errno(errno);
        signal(SIGPIPE, SIG_IGN);
        write_exact(status_write, &failure, sizeof failure);
        close(status_write);
        close(slave);
        close(ptm);
        _exit(1);
    }
    if (program == 0)
        run_program(slave, ptm, status_write, limit, path, argv, envp, cwd);

    /* Takes the monitor out of the caller's process group, and the ignored signals below cover the
       usual terminal ones. The monitor has to outlive the program to report its status. Ignoring
       SIGPIPE turns a write to a closed pipe into an error return. */
    setpgid(0, 0);
    struct sigaction ign = dfl;
    ign.sa_handler = SIG_IGN;
    const int ignored[] = {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGPIPE};
    for (size_t i = 0; i < sizeof ignored / sizeof ignored[0]; i++)
        sigaction(ignored[i], &ign, NULL);
    /* A master left open here would keep the terminal from hanging up when the caller closes its
       own. A slave left open would keep the master from noticing that the program has gone. */
    close(ptm);
    close(slave);

    /* Moves the pipe to descriptor 3, so that what remains to be closed is 0 to 2 and one range
       from 4 up. If dup2 fails, the old number stays and both closing steps below spare it. */
    if (status_write != 3) {
        if (dup2_retry(status_write, 3) >= 0) {
            close(status_write);
            status_write = 3;
        }
    }
    for (int fd = 0; fd <= 2; fd++)
        if (fd != status_write)
            close(fd);
    close_from(3, limit, status_write);

    int32_t pid_value = program;
    /* No reader is left, so nobody could ever manage the program: it is killed and reaped here.
       The group kill finds nothing if the program has not reached setsid yet, which is why the
       direct kill follows. The test for 2 or more avoids kill(-1), which addresses every process. */
    if (write_exact(status_write, &pid_value, sizeof pid_value) != 0) {
        close(status_write);
        if (program >= 2)
            kill(-program, SIGKILL);
        kill(program, SIGKILL);
        wait_blocking(program);
        _exit(1);
    }
    int status = 0;
    pid_t r;
    do
        r = waitpid(program, &status, 0);
    while (r < 0 && errno == EINTR);
    int32_t status_value = r == program ? status : -1;
    write_exact(status_write, &status_value, sizeof status_value);
    close(status_write);
    _exit(0);
}

/* Opens the terminal and the pipe, forks the monitor and blocks until the pid arrives. The outputs
   are filled only on success; the caller then owns the master, the read end and the duty to wait
   for the monitor, normally passing all three to pty2_alloc_main_state. */
TESSEL_API int pty2_spawn_unix(const char *path, char *const *argv, char *const *envp, const char *cwd, int cols,
                               int rows, int raw, int *out_ptm, int *out_status_fd, int *out_monitor_pid) {
    if (!path || !argv || !envp || !out_ptm || !out_status_fd || !out_monitor_pid)
        return -1;
    *out_ptm = *out_status_fd = *out_monitor_pid = -1;

    int ptm = -1, slave = -1;
    /* The structure wants rows before columns: 80 columns by 20 rows becomes {20, 80, 0, 0}. */
    struct winsize size = {(unsigned short)rows, (unsigned short)cols, 0, 0};
    if (openpty(&ptm, &slave, NULL, NULL, &size) != 0)
        return -2;
    set_cloexec(ptm);
    set_cloexec(slave);
    if (raw) {
        struct termios tio;
        if (tcgetattr(ptm, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(ptm, TCSANOW, &tio);
        }
    }

    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        close(slave);
        close(ptm);
        return -3;
    }
    if (mark_cloexec(pipe_fds[0]) != 0 || mark_cloexec(pipe_fds[1]) != 0) {
        /* The close calls may overwrite errno, so it is put back for the caller. */
        int saved = errno;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        close(slave);
        close(ptm);
        errno = saved;
        return -3;
    }

    /* Read before forking: the child may only make async-signal-safe calls. */
    int limit = descriptor_limit();
    pid_t monitor = fork();
    if (monitor < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        close(slave);
        close(ptm);
        return -3;
    }
    if (monitor == 0)
        run_monitor(slave, ptm, pipe_fds[0], pipe_fds[1], limit, path, argv, envp, cwd);

    /* The parent must drop its write end, or read_exact would wait forever if the monitor died
       before reporting. With it closed, such a death reads as end of file. */
    close(slave);
    close(pipe_fds[1]);
    int32_t pid_value = 0;
    /* Covers both a monitor that died early (fewer than four bytes) and one that sent a negative
       errno. Waiting for it leaves no zombie behind. */
    if (read_exact(pipe_fds[0], &pid_value, sizeof pid_value) != sizeof pid_value || pid_value <= 0) {
        close(pipe_fds[0]);
        close(ptm);
        wait_blocking(monitor);
        return -3;
    }
    *out_ptm = ptm;
    *out_status_fd = pipe_fds[0];
    *out_monitor_pid = monitor;
    return pid_value;
}

/* dup clears the close-on-exec flag on the copy, so it is set again. If that fails the copy is
   closed, with errno saved first. */
TESSEL_API int pty2_dup_cloexec(int fd) {
    int d = dup(fd);
    if (d < 0)
        return neg_errno(errno);
    if (mark_cloexec(d) != 0) {
        int saved = errno;
        close(d);
        return neg_errno(saved);
    }
    return d;
}

TESSEL_API ssize_t pty2_read(int fd, void *buf, size_t len) {
    ssize_t n;
    do
        n = read(fd, buf, len);
    while (n < 0 && errno == EINTR);
    return n < 0 ? neg_errno(errno) : n;
}

/* Does not retry, unlike pty2_read: an interrupted call returns -EINTR. A short count is possible
   too, and the caller continues from there. */
TESSEL_API ssize_t pty2_write(int fd, const void *buf, size_t len) {
    ssize_t n = write(fd, buf, len);
    return n < 0 ? neg_errno(errno) : n;
}

/* Interruption comes back as -EINTR; a retry here would start the whole timeout anew. */
TESSEL_API int pty2_poll(struct pollfd *fds, unsigned count, int timeout_ms) {
    int n = poll(fds, (nfds_t)count, timeout_ms);
    return n < 0 ? neg_errno(errno) : n;
}

/* With WNOHANG a child that still runs gives 0 and leaves `*status` at 0. Interrupted calls are
   repeated only without that flag. */
TESSEL_API int pty2_waitpid(int pid, int *status, int flags) {
    if (status)
        *status = 0;
    int st = 0;
    pid_t r;
    for (;;) {
        r = waitpid(pid, &st, flags);
        if (r < 0 && errno == EINTR && !(flags & WNOHANG))
            continue;
        break;
    }
    if (r < 0)
        return neg_errno(errno);
    if (r > 0 && status)
        *status = st;
    return r;
}

TESSEL_API int pty2_resize(int fd, int cols, int rows, int xpixel, int ypixel) {
    struct winsize size = {(unsigned short)rows, (unsigned short)cols, (unsigned short)xpixel, (unsigned short)ypixel};
    return ioctl(fd, TIOCSWINSZ, &size) == 0 ? 0 : neg_errno(errno);
}

/* On success the block takes over both descriptors and the monitor. On NULL they remain the
   caller's. */
TESSEL_API void *pty2_alloc_main_state(size_t write_buffer_len, int ptm, int status_fd, int monitor_pid,
                                       int shell_pid) {
    /* Without this test a huge length would wrap the sum below to a small allocation. */
    if (write_buffer_len > SIZE_MAX - HEADER_SIZE)
        return NULL;
    pty2_main_state *s = calloc(1, HEADER_SIZE + write_buffer_len);
    if (!s)
        return NULL;
    s->ptm = ptm;
    s->status_fd = status_fd;
    s->monitor_pid = monitor_pid;
    s->shell_pid = shell_pid;
    s->wait_status = -1;
    s->refs = 1;
    if (pthread_mutex_init(&s->mutex, NULL) != 0) {
        free(s);
        return NULL;
    }
    s->mutex_ready = 1;
    return s;
}

TESSEL_API void *pty2_main_state_write_buffer(void *state) { return state ? (char *)state + HEADER_SIZE : NULL; }

/* `ptm` and `stopped` are also read without the mutex, so they are accessed atomically. */
static int load_ptm(pty2_main_state *s) { return __atomic_load_n(&s->ptm, __ATOMIC_ACQUIRE); }

/* Runs with the mutex held. `stopped` is stored before `ptm`, so a thread that reads -1 as the
   descriptor also sees the block as stopped. A second call finds -1 and closes nothing. */
static void stop_and_close_ptm(pty2_main_state *s) {
    __atomic_store_n(&s->stopped, 1, __ATOMIC_RELEASE);
    int ptm = load_ptm(s);
    if (ptm >= 0) {
        close(ptm);
        __atomic_store_n(&s->ptm, -1, __ATOMIC_RELEASE);
    }
}

TESSEL_API int pty2_get_ptm(void *state) { return state ? load_ptm((pty2_main_state *)state) : -1; }

TESSEL_API int pty2_is_stopped(void *state) {
    if (!state)
        return 1;
    return __atomic_load_n(&((pty2_main_state *)state)->stopped, __ATOMIC_ACQUIRE) ? 1 : 0;
}

/* Closing the last master descriptor hangs up the terminal, which sends SIGHUP to the session
   leader. The block itself stays valid for reaping. */
TESSEL_API void pty2_close_ptm(void *state) {
    pty2_main_state *s = state;
    if (!s)
        return;
    pthread_mutex_lock(&s->mutex);
    stop_and_close_ptm(s);
    pthread_mutex_unlock(&s->mutex);
}

/* Helpers below run with the mutex held. */

static void close_status_fd(pty2_main_state *s) {
    if (s->status_fd >= 0) {
        close(s->status_fd);
        s->status_fd = -1;
    }
}

/* A blocking reaper may be polling the descriptor without the mutex; it must stay open. */
static void close_status_fd_unless_waited(pty2_main_state *s) {
    if (s->waiters == 0)
        close_status_fd(s);
}

static void settle_unknown(pty2_main_state *s) {
    s->status_known = 1;
    s->status_valid = 0;
    s->wait_status = -1;
}

/* Whoever settles the status reaps the monitor, once, after releasing the mutex. */
static void hand_out_monitor(pty2_main_state *s, int *handed) {
    if (s->monitor_pid > 0) {
        *handed = s->monitor_pid;
        s->monitor_pid = -1;
    }
}

/* Returns 1 for a known status, 0 while the program runs and -1 when the status is lost. The poll
   has a zero timeout, so the mutex is not held while waiting for the program's end. The call that
   settles the answer also puts the monitor's pid in `handed`, and the caller must wait for it
   after unlocking. */
static int check_status(pty2_main_state *s, int *handed) {
    if (s->status_known)
        return s->status_valid ? 1 : -1;
    if (s->status_fd < 0) {
        settle_unknown(s);
        hand_out_monitor(s, handed);
        return -1;
    }
    struct pollfd p = {s->status_fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        settle_unknown(s);
        close_status_fd_unless_waited(s);
        hand_out_monitor(s, handed);
        return -1;
    }
    if (ready == 0)
        return 0;
    int32_t value = 0;
    /* Poll also reports a pipe whose write end has closed. If the monitor died without reporting,
       fewer than four bytes arrive and the status is settled as unknown. */
    if (read_exact(s->status_fd, &value, sizeof value) == sizeof value) {
        s->wait_status = value;
        s->status_valid = 1;
    } else {
        s->wait_status = -1;
        s->status_valid = 0;
    }
    s->status_known = 1;
    close_status_fd_unless_waited(s);
    hand_out_monitor(s, handed);
    return s->status_valid ? 1 : -1;
}

/* Called without the mutex, as waiting for the monitor may block. A `handed` of -1 skips the wait. */
static void finish_reap(int handed, int valid, int wait_status, int *out_wait_status) {
    wait_blocking(handed);
    if (out_wait_status)
        *out_wait_status = valid ? wait_status : -1;
}

static void free_state(pty2_main_state *s) {
    pthread_mutex_destroy(&s->mutex);
    free(s);
}

/* Tries check_status once and returns for a settled status or a non-blocking call. Otherwise it
   takes a reference and polls the pipe without the mutex, so that other threads can close, signal
   or dispose meanwhile. */
TESSEL_API int pty2_reap_status(void *state, int block, int *out_wait_status) {
    if (out_wait_status)
        *out_wait_status = 0;
    pty2_main_state *s = state;
    if (!s)
        return -1;
    int handed = -1;
    pthread_mutex_lock(&s->mutex);
    int result = check_status(s, &handed);
    /* A non-blocking call on a running program returns 0 but writes -1 as the wait status, because
       `status_valid` is still 0. */
    if (result != 0 || !block) {
        int ws = s->wait_status, valid = s->status_valid;
        pthread_mutex_unlock(&s->mutex);
        finish_reap(handed, valid, ws, out_wait_status);
        return result;
    }

    /* Blocking: the reference keeps the block alive should the owner release it meanwhile. */
    s->refs++;
    for (;;) {
        /* Our own reference is counted, so refs == 1 means that the owner and all other reapers
           have let go. */
        if (s->status_fd < 0 || s->refs == 1) {
            if (!s->status_known)
                settle_unknown(s);
            close_status_fd_unless_waited(s);
            hand_out_monitor(s, &handed);
            result = -1;
            break;
        }
        s->waiters++;
        struct pollfd p = {s->status_fd, POLLIN, 0};
        pthread_mutex_unlock(&s->mutex);
        int ready;
        do
            ready = poll(&p, 1, -1);
        while (ready < 0 && errno == EINTR);
        pthread_mutex_lock(&s->mutex);
        s->waiters--;
        /* If another thread settled the status during the poll, check_status simply returns that
           answer. */
        if (ready >= 0 || s->status_known) {
            result = check_status(s, &handed);
            if (result != 0)
                break;
            continue;
        }
        settle_unknown(s);
        close_status_fd_unless_waited(s);
        hand_out_monitor(s, &handed);
        result = -1;
        break;
    }

    /* check_status leaves the descriptor open while others poll it, so the last one to stop
       polling closes it. */
    if (s->status_known && s->waiters == 0)
        close_status_fd(s);
    s->refs--;
    /* Copied under the mutex, because another thread may free the block as soon as it is released. */
    int ws = s->wait_status, valid = s->status_valid;
    if (s->refs > 0) {
        pthread_mutex_unlock(&s->mutex);
        finish_reap(handed, valid, ws, out_wait_status);
        return result;
    }
    /* The owner disposed of the block during the wait, so this reaper frees it. finish_reap then
       works on local copies alone. */
    close_status_fd(s);
    hand_out_monitor(s, &handed);
    pthread_mutex_unlock(&s->mutex);
    free_state(s);
    finish_reap(handed, valid, ws, out_wait_status);
    return result;
}

TESSEL_API int pty2_kill_shell(void *state, int sig) {
    pty2_main_state *s = state;
    if (!s || sig <= 0)
        return 0;
    int handed = -1, sent = 0;
    pthread_mutex_lock(&s->mutex);
    /* Once the status is known the pid has been reaped and may belong to another process, so
       nothing is sent. Requiring 2 or more keeps the negated pid below from becoming 0 or -1,
       which address whole sets of processes. */
    if (check_status(s, &handed) == 0 && s->shell_pid >= 2) {
        /* The program first: a deadly signal sent to its group first could let the monitor
         * reap it before the direct send, which would then report a signal that did arrive as
         * lost. */
        sent = kill(s->shell_pid, sig) == 0;
        kill(-s->shell_pid, sig);
    }
    pthread_mutex_unlock(&s->mutex);
    wait_blocking(handed);
    return sent;
}

TESSEL_API void pty2_dispose_main_state(void *state) {
    pty2_main_state *s = state;
    if (!s)
        return;
    if (!s->mutex_ready) {
        if (s->ptm >= 0)
            close(s->ptm);
        if (s->status_fd >= 0)
            close(s->status_fd);
        free(s);
        return;
    }
    /* Closing the master hangs up the program, whose end then wakes any blocked reaper. The status
       descriptor stays open for that reaper, and the last one to drop its reference frees the
       block. */
    pthread_mutex_lock(&s->mutex);
    stop_and_close_ptm(s);
    close_status_fd_unless_waited(s);
    s->refs--;
    if (s->refs > 0) {
        pthread_mutex_unlock(&s->mutex);
        return;
    }
    int monitor = -1;
    hand_out_monitor(s, &monitor);
    pthread_mutex_unlock(&s->mutex);
    /* Collects the monitor only if it has already ended; disposing does not wait for a program
       that is still running. */
    if (monitor > 0)
        waitpid(monitor, NULL, WNOHANG);
    free_state(s);
}
