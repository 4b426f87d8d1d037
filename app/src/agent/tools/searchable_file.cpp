#include "agent/tools/searchable_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::tools {

namespace {

constexpr qsizetype binaryProbe = 8000;

// A link is read only when its target lies inside the searched folder, so a search never reads
// what a link inside the project points at elsewhere; a loop fails to resolve and is passed over.
bool linkStaysInside(const QByteArray &path, const QByteArray &folder) {
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved) == nullptr)
        return false;
    const QByteArrayView target(resolved);
    return target == folder || (target.startsWith(folder) && (folder.endsWith('/') || target[folder.size()] == '/'));
}

}  // namespace

std::optional<QByteArray> searchableBytes(const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo) {
    QByteArray bytes;
    if (!readSearchable(AT_FDCWD, path, largestSize, confinedTo, bytes))
        return std::nullopt;
    return bytes;
}

bool readSearchable(int folder, const QByteArray &path, qint64 largestSize, const QByteArray &confinedTo,
                    QByteArray &into) {
    constexpr int reading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (confinedTo.isEmpty()) {
        fd = ::openat(folder, path.constData(), reading);
    } else {
        // Refusing to follow a link at the last step tells a link apart without a status query of
        // its own for every file; only a link is then resolved and checked.
        fd = ::openat(folder, path.constData(), reading | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP) {
            const QByteArray absolute = folder == AT_FDCWD || path.startsWith('/') ? path : confinedTo + '/' + path;
            struct stat link {};
            if (::lstat(absolute.constData(), &link) != 0 || !S_ISLNK(link.st_mode) ||
                !linkStaysInside(absolute, confinedTo))
                return false;
            fd = ::open(absolute.constData(), reading);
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
