#include "shared/core/file_descriptor.h"

#include <climits>
#include <unistd.h>
#include <utility>

namespace pelto {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
}

FileDescriptor &FileDescriptor::operator=(FileDescriptor &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

QByteArray FileDescriptor::realPath() const {
    if (fd_ < 0)
        return {};
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd_);
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target || target[0] != '/')
        return {};
    QByteArray path(target, length);
    // The kernel marks a file removed since it was opened this way; its old path names nothing.
    if (path.endsWith(" (deleted)"))
        return {};
    return path;
}

}  // namespace pelto
