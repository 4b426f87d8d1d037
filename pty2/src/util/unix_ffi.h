#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <sys/types.h>

#include "tessel.h"

struct pollfd;

namespace pelto::pty2 {

// The entry points of libtessel, loaded at run time. Each one is looked up by name on its first
// call and the address is kept; a missing library or entry point raises PtyBindingError from
// the call that needed it.
class UnixFfi {
public:
    static UnixFfi &instance();

    int spawnUnix(const char *path, char *const *argv, char *const *envp, const char *cwd, int cols, int rows, int raw,
                  int *outPtm, int *outStatusFd, int *outMonitorPid);
    int dupCloexec(int fd);
    ssize_t read(int fd, void *buf, size_t len);
    ssize_t write(int fd, const void *buf, size_t len);
    int poll(struct pollfd *fds, unsigned count, int timeoutMs);
    int waitpid(int pid, int *status, int flags);
    int resize(int fd, int cols, int rows, int xpixel, int ypixel);
    void *allocMainState(size_t writeBufferLen, int ptm, int statusFd, int monitorPid, int shellPid);
    void disposeMainState(void *state);
    void *mainStateWriteBuffer(void *state);
    int getPtm(void *state);
    void closePtm(void *state);
    int isStopped(void *state);
    int reapStatus(void *state, int block, int *outWaitStatus);
    int killShell(void *state, int sig);

private:
    UnixFfi() = default;
    void *library();
    void *lookup(std::atomic<void *> &slot, const char *name);
    template <typename Fn>
    Fn *bound(std::atomic<void *> &slot, const char *name) {
        return reinterpret_cast<Fn *>(lookup(slot, name));
    }

    std::mutex loadMutex_;
    void *handle_ = nullptr;
    std::atomic<void *> spawnUnix_{}, dupCloexec_{}, read_{}, write_{}, poll_{}, waitpid_{}, resize_{},
        allocMainState_{}, disposeMainState_{}, mainStateWriteBuffer_{}, getPtm_{}, closePtm_{}, isStopped_{},
        reapStatus_{}, killShell_{};
};

}  // namespace pelto::pty2
