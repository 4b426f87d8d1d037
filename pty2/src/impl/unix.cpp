#include "src/impl/unix.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "src/pty_error.h"
#include "src/util/pty_writer.h"
#include "src/util/unix_const.h"
#include "src/util/unix_ffi.h"

namespace pelto::pty2 {

namespace {

using Environment = std::vector<std::pair<QString, QString>>;

void setVariable(Environment &env, const QString &name, const QString &value) {
    auto it = std::find_if(env.begin(), env.end(), [&](const auto &e) { return e.first == name; });
    if (it != env.end())
        it->second = value;
    else
        env.emplace_back(name, value);
}

const QString *findVariable(const Environment &env, const QString &name) {
    for (const auto &[key, value] : env)
        if (key == name)
            return &value;
    return nullptr;
}

// A terminal gets a small, predictable environment: the terminal's own variables, the few the
// user's identity and display need, and whatever the caller adds.
Environment shellEnvironment(const QMap<QString, QString> &given) {
    Environment env{{"TERM", "xterm-256color"}, {"LANG", "en_US.UTF-8"}};
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LOGNAME", "USER", "DISPLAY", "LC_CTYPE", "HOME", "PATH"})
        if (own.contains(name))
            setVariable(env, name, own.value(name));
    for (auto it = given.begin(); it != given.end(); ++it)
        setVariable(env, it.key(), it.value());
    return env;
}

QString resolveProgram(const QString &executable, const Environment &env) {
    if (executable.contains('/'))
        return executable;
    const QString *path = findVariable(env, "PATH");
    const QString searchPath = path ? *path : QProcessEnvironment::systemEnvironment().value("PATH");
    for (const QString &entry : searchPath.split(':', Qt::SkipEmptyParts)) {
        const QString candidate = entry + '/' + executable;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return executable;
}

// Null-terminated arrays of C strings over byte arrays that stay alive beside them.
class CStringArray {
public:
    void append(QByteArray bytes) { storage_.push_back(std::move(bytes)); }
    char *const *data() {
        pointers_.clear();
        for (auto &s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<QByteArray> storage_;
    std::vector<char *> pointers_;
};

void cleanUpFailedStart(std::initializer_list<int> fds, int shellPid, int monitorPid) {
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
    if (shellPid > 1) {
        ::kill(-shellPid, SIGKILL);
        ::kill(shellPid, SIGKILL);
    }
    if (monitorPid > 0)
        UnixFfi::instance().waitpid(monitorPid, nullptr, 0);
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int signalAccepted(int signal) {
    for (int s : {consts.sigterm, consts.sigkill, consts.sighup, consts.sigint, consts.sigusr1, consts.sigusr2})
        if (s == signal)
            return signal;
    return consts.sigterm;
}

}  // namespace

std::shared_ptr<PtyCoreUnix> PtyCoreUnix::start(const QString &executable, const QStringList &arguments,
                                                const QMap<QString, QString> &environment,
                                                const QString &workingDirectory) {
    UnixFfi &ffi = UnixFfi::instance();
    const Environment env = shellEnvironment(environment);
    const QByteArray path = resolveProgram(executable, env).toUtf8();
    const QByteArray cwd = workingDirectory.toUtf8();
    CStringArray argv;
    argv.append(executable.toUtf8());
    for (const QString &a : arguments)
        argv.append(a.toUtf8());
    CStringArray envp;
    for (const auto &[name, value] : env)
        envp.append((name + '=' + value).toUtf8());
    // Made before the program: a failure here leaves nothing to undo.
    auto writer = std::make_shared<PtyWriter>();

    // Every terminal starts at 80 by 20; its user resizes it right afterwards.
    int ptm = -1, statusFd = -1, monitorPid = -1;
    const int shellPid =
        ffi.spawnUnix(path.constData(), argv.data(), envp.data(),
                      workingDirectory.isEmpty() ? nullptr : cwd.constData(), 80, 20, 0, &ptm, &statusFd, &monitorPid);
    if (shellPid == -2)
        throw PtyError("openpty failed");
    if (shellPid < 0)
        throw PtyError("fork failed.");

    // No thread may ever block on the master: the writer and the reader wait for it with poll,
    // where a closing terminal can still reach them. The flag is shared by every duplicate.
    if (!setNonBlocking(ptm)) {
        cleanUpFailedStart({ptm, statusFd}, shellPid, monitorPid);
        throw PtyError("fcntl failed");
    }
    const int workerFd = ffi.dupCloexec(ptm);
    const int writerFd = workerFd < 0 ? -1 : ffi.dupCloexec(ptm);
    if (writerFd < 0) {
        cleanUpFailedStart({workerFd, ptm, statusFd}, shellPid, monitorPid);
        throw PtyError("dup failed");
    }
    try {
        PtyWriter::start(writer, writerFd);
    } catch (const std::system_error &) {
        cleanUpFailedStart({writerFd, workerFd, ptm, statusFd}, shellPid, monitorPid);
        throw PtyError("thread failed");
    }
    // The writer writes from its own queue, so the native write buffer is not needed.
    void *state = ffi.allocMainState(0, ptm, statusFd, monitorPid, shellPid);
    if (!state) {
        writer->close();
        cleanUpFailedStart({workerFd, ptm, statusFd}, shellPid, monitorPid);
        throw PtyError("alloc failed");
    }
    return std::shared_ptr<PtyCoreUnix>(new PtyCoreUnix(state, workerFd, std::move(writer)));
}

PtyCoreUnix::PtyCoreUnix(void *nativeMem, int workerFd, std::shared_ptr<PtyWriter> writer)
    : nativeMem_(nativeMem), worker_(workerFd, nativeMem), writer_(std::move(writer)) {}

PtyCoreUnix::~PtyCoreUnix() {
    writer_->close();
    try {
        UnixFfi::instance().disposeMainState(nativeMem_);
    } catch (const PtyBindingError &) {
        // Without the entry point the state cannot be released; nothing else is safe to do.
    }
}

void PtyCoreUnix::write(QByteArray bytes) { writer_->write(std::move(bytes)); }

void PtyCoreUnix::closeInput() { writer_->close(); }

void PtyCoreUnix::resize(int columns, int rows) {
    UnixFfi &ffi = UnixFfi::instance();
    const int ptm = ffi.getPtm(nativeMem_);
    if (ptm < 0)
        return;
    ffi.resize(ptm, std::clamp(columns, 0, 65535), std::clamp(rows, 0, 65535), 0, 0);
}

bool PtyCoreUnix::kill(int signal) {
    UnixFfi &ffi = UnixFfi::instance();
    const int sig = signalAccepted(signal);
    if (signalled_ && sig != consts.sigkill) {
        ffi.closePtm(nativeMem_);
        closeInput();
        return false;
    }
    const bool reached = ffi.killShell(nativeMem_, sig) == 1;
    signalled_ = true;
    if (reached && sig != consts.sigkill && sig != consts.sighup)
        ffi.killShell(nativeMem_, consts.sighup);
    ffi.closePtm(nativeMem_);
    closeInput();
    return reached;
}

std::unique_ptr<PtyCoreWorker> PtyCoreUnix::worker() const { return std::make_unique<PtyCoreUnixWorker>(worker_); }

void PtyCoreUnix::onReaderClosed() {
    UnixFfi::instance().closePtm(nativeMem_);
    closeInput();
}

std::optional<QByteArrayView> PtyCoreUnixWorker::read(int waitMs) {
    UnixFfi &ffi = UnixFfi::instance();
    if (closed_ || fd_ < 0 || !mainState_ || ffi.isStopped(mainState_))
        return std::nullopt;
    if (buffer_.empty())
        buffer_.assign(kPtyChunkSize, 0);
    // A pseudo-terminal hands out a few kilobytes per read. A fast program usually has more
    // waiting by the time a read returns, so reading on until nothing is left gathers one batch
    // for the decoder and the owner, and asks poll only when there was nothing at all.
    qsizetype filled = 0;
    while (filled < kPtyChunkSize) {
        const ssize_t n = ffi.read(fd_, buffer_.data() + filled, static_cast<size_t>(kPtyChunkSize - filled));
        if (n > 0) {
            filled += n;
            continue;
        }
        if (filled > 0)
            break;
        if (n != -consts.eagain)
            return std::nullopt;
        switch (waitUntilReadable(waitMs)) {
        case Readiness::quiet:
            return QByteArrayView();
        case Readiness::ended:
            return std::nullopt;
        case Readiness::readable:
            break;
        }
    }
    // Should the end have cut this batch short, the next read meets it again.
    return QByteArrayView(buffer_.data(), filled);
}

PtyCoreUnixWorker::Readiness PtyCoreUnixWorker::waitUntilReadable(int waitMs) {
    // The stop flag is looked at this often while nothing arrives.
    constexpr int kQuietMs = 50;
    UnixFfi &ffi = UnixFfi::instance();
    const short ends = consts.pollerr | consts.pollhup | consts.pollnval;
    while (mainState_) {
        if (ffi.isStopped(mainState_))
            return Readiness::ended;
        const int slice = waitMs < 0 ? kQuietMs : std::min(waitMs, kQuietMs);
        pollfd p{fd_, consts.pollin, 0};
        const int ready = ffi.poll(&p, 1, slice);
        if (ready == -consts.eintr)
            continue;
        if (ready < 0)
            return Readiness::ended;
        if (ready > 0) {
            if (p.revents & consts.pollin)
                return Readiness::readable;
            if (p.revents & ends)
                return Readiness::ended;
            continue;
        }
        // Quiet for a while: once the program has ended, only what is still buffered is left.
        // A shorter wait says nothing: output written just before the end may still be on its
        // way through the kernel.
        if (slice == kQuietMs && ffi.reapStatus(mainState_, 0, nullptr) != 0) {
            p = {fd_, consts.pollin, 0};
            return ffi.poll(&p, 1, 0) > 0 && (p.revents & consts.pollin) ? Readiness::readable : Readiness::ended;
        }
        if (waitMs >= 0 && (waitMs -= slice) <= 0)
            return Readiness::quiet;
    }
    return Readiness::ended;
}

int PtyCoreUnixWorker::exitCodeBlocking() {
    if (!mainState_)
        return -1;
    int status = 0;
    if (UnixFfi::instance().reapStatus(mainState_, 1, &status) != 1)
        return -1;
    if ((status & 0x7f) != 0)
        return 128 + (status & 0x7f);
    return (status >> 8) & 0xff;
}

void PtyCoreUnixWorker::free() {
    if (!closed_ && fd_ >= 0)
        ::close(fd_);
    closed_ = true;
    buffer_ = {};
}

}  // namespace pelto::pty2
