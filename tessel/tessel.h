/* The pseudo-terminal library: starts a program on a fresh pseudo-terminal behind a monitor
 * process, and keeps one shared state block per terminal through which several threads write,
 * resize, signal and reap it. Failures come back as return values only: minus errno, or -1 when
 * errno is not positive; spawning has its own codes -1, -2 and -3. */
#ifndef TESSEL_H
#define TESSEL_H

#include <poll.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the program's pid; -1 for a null argument, -2 when openpty fails, -3 when the status
 * pipe, a fork or the hand-shake with the monitor fails. */
int pty2_spawn_unix(const char *path, char *const *argv, char *const *envp, const char *cwd, int cols, int rows,
                    int raw, int *out_ptm, int *out_status_fd, int *out_monitor_pid);
int pty2_dup_cloexec(int fd);
ssize_t pty2_read(int fd, void *buf, size_t len);
ssize_t pty2_write(int fd, const void *buf, size_t len);
int pty2_poll(struct pollfd *fds, unsigned count, int timeout_ms);
int pty2_waitpid(int pid, int *status, int flags);
int pty2_resize(int fd, int cols, int rows, int xpixel, int ypixel);

void *pty2_alloc_main_state(size_t write_buffer_len, int ptm, int status_fd, int monitor_pid, int shell_pid);
void pty2_dispose_main_state(void *state);
void *pty2_main_state_write_buffer(void *state);
int pty2_get_ptm(void *state);
void pty2_close_ptm(void *state);
int pty2_is_stopped(void *state);
/* 1: the wait status is known; 0: not yet (only without `block`); -1: unknown for good. */
int pty2_reap_status(void *state, int block, int *out_wait_status);
int pty2_kill_shell(void *state, int sig);

#ifdef __cplusplus
}
#endif

#endif
