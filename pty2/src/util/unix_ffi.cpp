/*
 * Loads the pseudo-terminal library on demand and forwards calls to its C entry points. One shared
 * instance holds the library handle and a slot per entry point, where lookup keeps the address it
 * found. Each wrapper hands its slot and the entry point's name to bound and calls the result with
 * its own arguments unchanged.
 */
#include "src/util/unix_ffi.h"

#include <dlfcn.h>
#include <string>

#include "src/pty_error.h"

namespace pelto::pty2 {

namespace {

constexpr const char *kLibraryName = "libtessel.so";

// The library ships beside the module that holds this binding (the App library or a test
// program); otherwise the loader's own search path decides.
std::string besideThisModule() {
    Dl_info info{};
    // Asking for the address of this very function yields the path of the module it was linked
    // into. An empty result makes library() go straight to the plain name.
    if (dladdr(reinterpret_cast<void *>(&besideThisModule), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // Keeps the slash: in "/opt/app/libapp.so" it is at index 8, so the first nine characters stay
    // and the result is "/opt/app/libtessel.so".
    return path.substr(0, slash + 1) + kLibraryName;
}

}  // namespace

UnixFfi &UnixFfi::instance() {
    // Never destroyed: worker threads may still call in while the process exits.
    static auto *shared = new UnixFfi;
    return *shared;
}

void *UnixFfi::library() {
    // Threads racing for the first load wait here, and the later ones find handle_ set. A failed
    // load leaves it null, so the next call tries again.
    std::lock_guard lock(loadMutex_);
    if (handle_)
        return handle_;
    std::string beside = besideThisModule();
    // RTLD_NOW makes unresolved functions fail the load here instead of a later call.
    if (!beside.empty())
        handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        handle_ = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw PtyBindingError("The pseudo-terminal library libtessel.so could not be loaded.");
    return handle_;
}

void *UnixFfi::lookup(std::atomic<void *> &slot, const char *name) {
    if (void *address = slot.load(std::memory_order_acquire))
        return address;
    // Two threads may both get here for one slot; they find and store the same address.
    void *address = dlsym(library(), name);
    if (!address)
        throw PtyBindingError(std::string("The pseudo-terminal library has no entry point ") + name + ".");
    // Pairs with the acquire load above, so a thread that sees the address also sees the loading
    // that came before it.
    slot.store(address, std::memory_order_release);
    return address;
}

int UnixFfi::spawnUnix(const char *path, char *const *argv, char *const *envp, const char *cwd, int cols, int rows,
                       int raw, int *outPtm, int *outStatusFd, int *outMonitorPid) {
    // decltype only borrows the declared signature. dlsym returns an untyped pointer, so a
    // declaration that differs from the library's function would go unnoticed.
    return bound<decltype(pty2_spawn_unix)>(spawnUnix_, "pty2_spawn_unix")(path, argv, envp, cwd, cols, rows, raw,
                                                                           outPtm, outStatusFd, outMonitorPid);
}

int UnixFfi::dupCloexec(int fd) { return bound<decltype(pty2_dup_cloexec)>(dupCloexec_, "pty2_dup_cloexec")(fd); }

ssize_t UnixFfi::read(int fd, void *buf, size_t len) {
    return bound<decltype(pty2_read)>(read_, "pty2_read")(fd, buf, len);
}

// PtyWriter compares the result with negated error numbers such as -EAGAIN and does not consult
// errno.
ssize_t UnixFfi::write(int fd, const void *buf, size_t len) {
    return bound<decltype(pty2_write)>(write_, "pty2_write")(fd, buf, len);
}

int UnixFfi::poll(struct pollfd *fds, unsigned count, int timeoutMs) {
    return bound<decltype(pty2_poll)>(poll_, "pty2_poll")(fds, count, timeoutMs);
}

int UnixFfi::waitpid(int pid, int *status, int flags) {
    return bound<decltype(pty2_waitpid)>(waitpid_, "pty2_waitpid")(pid, status, flags);
}

int UnixFfi::resize(int fd, int cols, int rows, int xpixel, int ypixel) {
    return bound<decltype(pty2_resize)>(resize_, "pty2_resize")(fd, cols, rows, xpixel, ypixel);
}

// The returned state is opaque here and not recorded, so the caller has to keep it for the calls
// below that take it.
void *UnixFfi::allocMainState(size_t writeBufferLen, int ptm, int statusFd, int monitorPid, int shellPid) {
    return bound<decltype(pty2_alloc_main_state)>(allocMainState_, "pty2_alloc_main_state")(
        writeBufferLen, ptm, statusFd, monitorPid, shellPid);
}

void UnixFfi::disposeMainState(void *state) {
    bound<decltype(pty2_dispose_main_state)>(disposeMainState_, "pty2_dispose_main_state")(state);
}

void *UnixFfi::mainStateWriteBuffer(void *state) {
    return bound<decltype(pty2_main_state_write_buffer)>(mainStateWriteBuffer_, "pty2_main_state_write_buffer")(state);
}

int UnixFfi::getPtm(void *state) { return bound<decltype(pty2_get_ptm)>(getPtm_, "pty2_get_ptm")(state); }

void UnixFfi::closePtm(void *state) { bound<decltype(pty2_close_ptm)>(closePtm_, "pty2_close_ptm")(state); }

int UnixFfi::isStopped(void *state) { return bound<decltype(pty2_is_stopped)>(isStopped_, "pty2_is_stopped")(state); }

int UnixFfi::reapStatus(void *state, int block, int *outWaitStatus) {
    return bound<decltype(pty2_reap_status)>(reapStatus_, "pty2_reap_status")(state, block, outWaitStatus);
}

int UnixFfi::killShell(void *state, int sig) {
    return bound<decltype(pty2_kill_shell)>(killShell_, "pty2_kill_shell")(state, sig);
}

}  // namespace pelto::pty2
