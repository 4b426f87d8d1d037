/*
 * Replaces a file by filling a temporary sibling, flushing it and renaming it over the target,
 * with each of those steps done relative to one open folder descriptor. Staging returns a
 * StagedWrite that shares ownership of that descriptor and must then be committed or discarded.
 * The one-call form runs stage, commit and folder fsync in that order, so the rename never
 * publishes bytes that were not flushed. The coroutine forms run the same sequence on a thread
 * pool thread, without a confining folder.
 */
#include "shared/core/atomic_write.h"

#include "shared/core/file_inside_folder.h"
#include "shared/core/file_system_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {

// The zero padding keeps the random part at the eight digits that temporarySuffix() requires: 42
// becomes 0000002a.
QString temporaryFileFor(const QString &file) {
    const quint32 random = QRandomGenerator::system()->generate();
    return QStringLiteral("%1.%2-%3.tmp")
        .arg(file)
        .arg(QCoreApplication::applicationPid())
        .arg(random, 8, 16, QLatin1Char('0'));
}

const QRegularExpression &temporarySuffix() {
    static const QRegularExpression pattern(QStringLiteral("\\.\\d+-[0-9a-f]{8}\\.tmp$"));
    return pattern;
}

void writeFully(int fd, const QByteArray &bytes, const QString &path) {
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            // Interrupted before a byte was taken, so the same range is tried again.
            if (errno == EINTR)
                continue;
            throw FileSystemError::fromErrno(QStringLiteral("write"), path, errno);
        }
        // A short write only moves the window: if 4 of 10 bytes were taken, the next call starts
        // at byte 4 with 6 left.
        data += n;
        left -= n;
    }
}

void syncFolder(const QString &folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

// The bare name matters: the *at calls ignore the folder descriptor when they are given an
// absolute path.
QByteArray nameIn(const QString &file) { return QFile::encodeName(QFileInfo(file).fileName()); }

// The folder that holds `file`, open; a refusal names the file rather than the folder.
std::shared_ptr<const FileDescriptor> folderOf(const QString &file, const QString &confinedTo, bool create) {
    try {
        return std::make_shared<const FileDescriptor>(
            openFolderInside(QFileInfo(file).absolutePath(), confinedTo, create));
    } catch (const RefusedFileError &refused) {
        throw RefusedFileError(QStringLiteral("write"), file, refused.reason());
    }
}

}  // namespace

StagedWrite stageBytesSync(const QString &file, const QByteArray &bytes, const QString &confinedTo) {
    const std::shared_ptr<const FileDescriptor> folder = folderOf(file, confinedTo, true);
    const QString temporary = temporaryFileFor(file);
    const QByteArray temporaryName = nameIn(temporary);
    // O_EXCL turns a name clash into an error instead of overwriting another writer's temporary,
    // and O_NOFOLLOW refuses a link under that name.
    const int fd =
        ::openat(folder->get(), temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileSystemError::fromErrno(QStringLiteral("create"), temporary, errno);
    // Holds the first error back so that every outcome passes the one close and the one cleanup
    // below.
    std::exception_ptr failure;
    try {
        // A replaced file keeps its permission bits, so an executable script stays executable; the
        // temporary was made with the process's default mode.
        struct stat old {};
        // Flag 0 follows a link, so the mode is that of the file it points to. A missing target or
        // one that is not a regular file leaves the default mode. The mask keeps the permission,
        // setuid, setgid and sticky bits and drops the file type.
        if (::fstatat(folder->get(), nameIn(file).constData(), &old, 0) == 0 && S_ISREG(old.st_mode) &&
            ::fchmod(fd, old.st_mode & 07777) != 0)
            throw FileSystemError::fromErrno(QStringLiteral("keep the mode of"), file, errno);
        writeFully(fd, bytes, temporary);
        if (::fsync(fd) != 0)
            throw FileSystemError::fromErrno(QStringLiteral("flush"), temporary, errno);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed exactly once, whatever close answers: Linux releases the descriptor even when close
    // fails, and a second close could hit a descriptor another thread has opened under that number.
    if (::close(fd) != 0 && !failure) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        failure = std::make_exception_ptr(FileSystemError::fromErrno(QStringLiteral("close"), temporary, error));
    }
    // Here the descriptor is closed, so only the name is left to remove before the error goes on.
    if (failure) {
        ::unlinkat(folder->get(), temporaryName.constData(), 0);
        std::rethrow_exception(failure);
    }
    return {file, temporary, folder};
}

void commitStagedSync(const StagedWrite &staged) {
    const int folder = staged.folder->get();
    if (::renameat(folder, nameIn(staged.temporary).constData(), folder, nameIn(staged.file).constData()) != 0) {
        // Discarding makes another system call, which could overwrite the reason the rename
        // failed.
        const int error = errno;
        discardStaged(staged);
        throw FileSystemError::fromErrno(QStringLiteral("replace"), staged.file, error);
    }
}

void discardStaged(const StagedWrite &staged) {
    ::unlinkat(staged.folder->get(), nameIn(staged.temporary).constData(), 0);
}

void writeBytesAtomicallySync(const QString &file, const QByteArray &bytes, const QString &confinedTo) {
    const StagedWrite staged = stageBytesSync(file, bytes, confinedTo);
    // The folder sync after this goes through the descriptor the rename used. Its result is
    // ignored because the new content is already in place.
    commitStagedSync(staged);
    ::fsync(staged.folder->get());
}

void removeFileIfPresentSync(const QString &file, const QString &confinedTo) {
    std::shared_ptr<const FileDescriptor> folder;
    try {
        // Passing false keeps a removal from creating the folders it looks in.
        folder = folderOf(file, confinedTo, false);
    } catch (const RefusedFileError &) {
        // Handled ahead of the general case so that a refusal is never mistaken for a missing
        // folder.
        throw;
    } catch (const FileSystemError &error) {
        // A path whose folder is a file or missing holds no file either.
        if (error.osError() == ENOENT || error.osError() == ENOTDIR)
            return;
        throw;
    }
    if (::unlinkat(folder->get(), nameIn(file).constData(), 0) != 0 && errno != ENOENT)
        throw FileSystemError::fromErrno(QStringLiteral("delete"), file, errno);
}

void writeStringAtomicallySync(const QString &file, const QString &text, const QString &confinedTo) {
    writeBytesAtomicallySync(file, text.toUtf8(), confinedTo);
}

// The arguments are taken by value and captured by value, so the worker does not depend on the
// caller's variables while the write runs.
QCoro::Task<void> writeBytesAtomically(QString file, QByteArray bytes) {
    // Bound to a local first: g++ 12 destroys a capturing lambda twice when it is a temporary inside
    // a co_await expression.
    QFuture<void> done = QtConcurrent::run([file, bytes] { writeBytesAtomicallySync(file, bytes); });
    co_await done;
}

QCoro::Task<void> writeStringAtomically(QString file, QString text) {
    auto awaited = writeBytesAtomically(std::move(file), text.toUtf8());
    co_await awaited;
}

}  // namespace pelto
