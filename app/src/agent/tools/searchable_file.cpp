#include "agent/tools/searchable_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "agent/permissions/secret_paths.h"
#include "shared/core/file_descriptor.h"
#include "shared/core/file_name_text.h"

namespace pelto::tools {

namespace {

constexpr qsizetype binaryProbe = 8000;
constexpr int reading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool isInside(QByteArrayView path, const QByteArray &folder) {
    return path == folder || (path.startsWith(folder) && (folder.endsWith('/') || path[folder.size()] == '/'));
}

// Set once the kernel turns out to be older than openat2 (Linux 5.6), or a filter refuses it.
std::atomic<bool> openat2Missing = false;

// Opens the path only when no component of it is a link (and, relative to a folder, without
// climbing out of it): the one call most files of a search need. ELOOP or EXDEV when a link or
// ".." is on the way, ENOSYS without openat2.
int openWithoutLinks(int folder, const QByteArray &path) {
    if (openat2Missing.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = reading;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (folder == AT_FDCWD ? 0 : RESOLVE_BENEATH);
    const int fd = int(::syscall(SYS_openat2, folder, path.constData(), &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        openat2Missing = true;
        errno = ENOSYS;
    }
    return fd;
}

// A path with a link somewhere on it is taken as a bare reference first, so that the kernel says
// where it really leads before anything is read: a linked folder inside the project is searched,
// while one that leads out of it (to ~/.aws, say), a secret behind a harmless name and a file the
// user keeps from the agent are not. The file is then opened through that very reference.
int openThroughLinks(int folder, const QByteArray &path, const QByteArray &confinedTo, const ExclusionTest *keptOut) {
    const FileDescriptor reference(::openat(folder, path.constData(), O_PATH | O_CLOEXEC));
    if (!reference.isOpen())
        return -1;
    const QByteArray real = reference.realPath();
    if (real.isEmpty() || !isInside(real, confinedTo))
        return -1;
    const QString text = fileNameText(real);
    if (looksSecret(text) || (keptOut && *keptOut && (*keptOut)(text)))
        return -1;
    const QByteArray magic = "/proc/self/fd/" + QByteArray::number(reference.get());
    return ::open(magic.constData(), reading);
}

}  // namespace

std::optional<QByteArray> searchableBytes(const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo,
                                          const ExclusionTest *keptOut) {
    QByteArray bytes;
    if (!readSearchable(AT_FDCWD, path, largestSize, confinedTo, bytes, keptOut))
        return std::nullopt;
    return bytes;
}

bool readSearchable(int folder, const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo,
                    QByteArray &into, const ExclusionTest *keptOut) {
    int fd = -1;
    if (confinedTo.isEmpty()) {
        fd = ::openat(folder, path.constData(), reading);
    } else {
        // A path without links, the common case, is opened in one call; only a path through a link
        // (or on a kernel without openat2) pays for resolving and checking where it leads.
        fd = openWithoutLinks(folder, path);
        if (fd < 0 && (errno == ELOOP || errno == EXDEV || errno == ENOSYS))
            fd = openThroughLinks(folder, path, confinedTo, keptOut);
        else if (fd >= 0 && folder == AT_FDCWD && !isInside(path, confinedTo)) {
            ::close(fd);
            return false;
        }
    }
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestSize) {
        ::close(fd);
        return false;
    }
    into.resize(qsizetype(status.st_size));
    qsizetype filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(fd, into.data() + filled, size_t(into.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    // A file that shrank while it was read is searched as far as it goes.
    into.truncate(filled);
    if (std::memchr(into.constData(), 0, size_t(std::min(filled, binaryProbe))) != nullptr)
        return false;
    return simdjson::validate_utf8(into.constData(), size_t(into.size()));
}

}  // namespace pelto::tools
