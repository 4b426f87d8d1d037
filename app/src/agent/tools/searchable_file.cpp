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
    constexpr int reading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = -1;
    if (confinedTo.isEmpty()) {
        fd = ::open(path.constData(), reading);
    } else {
        // Refusing to follow a link at the last step tells a link apart without a status query of
        // its own for every file; only a link is then resolved and checked.
        fd = ::open(path.constData(), reading | O_NOFOLLOW);
        if (fd < 0 && errno == ELOOP) {
            struct stat link {};
            if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode) || !linkStaysInside(path, confinedTo))
                return std::nullopt;
            fd = ::open(path.constData(), reading);
        }
    }
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestSize) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    // A file that shrank while it was read is searched as far as it goes.
    bytes.truncate(filled);
    if (std::memchr(bytes.constData(), 0, size_t(std::min(filled, binaryProbe))) != nullptr)
        return std::nullopt;
    if (!simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())))
        return std::nullopt;
    return bytes;
}

}  // namespace pelto::tools
