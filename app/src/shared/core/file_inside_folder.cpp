/*
 * Opens files and folders for callers that handle paths found on disk. Both public openers first
 * take an O_PATH descriptor, judge its real path, and derive the usable descriptor from it instead
 * of trusting the path a second time; openFolderInside repeats this for each level on the way
 * down. readUpTo then reads from a file opened this way. A failed system call is thrown as
 * FileSystemError with its errno, a failed check as RefusedFileError, so callers can tell the two
 * apart.
 */
#include "shared/core/file_inside_folder.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "shared/core/file_name_text.h"
#include "shared/core/file_paths.h"

namespace pelto {

namespace {

// Completes the refusal sentence after "it is". The caller has already ruled out regular files,
// and its open followed links, so neither needs a case here.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("a special file");
}

// The real path the kernel holds for the descriptor, or, where it cannot say, the path resolved
// now (which a link swapped meanwhile could fool, but only where /proc is missing).
QString realPathOf(const FileDescriptor &descriptor, const QString &path) {
    // fileNameText keeps bytes that are not UTF-8 recoverable, so the real path can still be
    // compared and turned back into the same name.
    const QByteArray real = descriptor.realPath();
    return real.isEmpty() ? canonicalPath(path) : fileNameText(real);
}

// The file behind `reference` open for reading. Through /proc the open reaches exactly the
// file that was checked; without it the path is opened again and must still be that file.
FileDescriptor openForReading(const FileDescriptor &reference, const QString &path, const struct stat &checked) {
    // O_NONBLOCK matters when the path has to be opened again: a pipe put there meanwhile would
    // otherwise hold the open until a writer came. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    constexpr int reading = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // An O_PATH descriptor cannot be read from. Opening its /proc entry yields a readable
    // descriptor on the same file, and only here is read permission on the file tested.
    const QByteArray magic = "/proc/self/fd/" + QByteArray::number(reference.get());
    FileDescriptor file(::open(magic.constData(), reading));
    // ENOENT means there is no /proc entry to go through. Other errors, such as EACCES, concern
    // the file itself and are reported without a second try.
    if (!file.isOpen() && errno == ENOENT)
        file = FileDescriptor(::open(fileNameBytes(path).constData(), reading));
    if (!file.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    // An inode number is unique only within its file system, so the device has to match as well.
    if (opened.st_dev != checked.st_dev || opened.st_ino != checked.st_ino)
        throw RefusedFileError(QStringLiteral("read"), path, QStringLiteral("it was replaced while it was opened"));
    return file;
}

FileDescriptor openFolderFollowingLinks(const QString &folder, bool create) {
    if (create) {
        std::error_code made;
        // Folders that already exist are no error here, so `made` is set only when a level could
        // not be made.
        std::filesystem::create_directories(fileNameBytes(folder).toStdString(), made);
        if (made)
            throw FileSystemError::fromErrno(QStringLiteral("create the folder"), folder, made.value());
    }
    FileDescriptor opened(::open(fileNameBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("open the folder"), folder, errno);
    return opened;
}

}  // namespace

FileDescriptor openFileInside(const QString &path, const QString &folder, QString *realPath) {
    // O_PATH needs no read permission on the file itself, so an unreadable file still gets its
    // kind and place checked before the read is denied.
    const FileDescriptor reference(::open(fileNameBytes(path).constData(), O_PATH | O_CLOEXEC));
    if (!reference.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    struct stat status {};
    if (::fstat(reference.get(), &status) != 0)
        throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
    // Kind comes before place: a link to a pipe outside the folder is reported as a pipe, not as
    // leading out.
    if (!S_ISREG(status.st_mode))
        throw RefusedFileError(QStringLiteral("read"), path,
                               QStringLiteral("it is %1, not a regular file").arg(kindOf(status.st_mode)));
    const QString real = realPathOf(reference, path);
    if (!folder.isEmpty()) {
        // Both sides are resolved. If the folder /a is a link to /b, the file's real path is /b/x,
        // which would not lie inside /a as written.
        const QString realFolder = canonicalPath(folder);
        if (!isInsideFolder(real, realFolder))
            throw RefusedFileError(QStringLiteral("read"), path,
                                   QStringLiteral("it leads to %1, outside %2").arg(real, realFolder));
    }
    if (realPath)
        *realPath = real;
    return openForReading(reference, path, status);
}

// Loops because one read may return less than asked for; only a read of zero bytes marks the end.
// A count of 70000 asks for 65536 bytes first and, if they all come, for 4464 next. A count of
// zero or less gives an empty result without reading.
QByteArray readUpTo(const FileDescriptor &file, qint64 count, const QString &path) {
    QByteArray bytes;
    // Grown as the data arrives, so a bound far above the file's size costs nothing.
    constexpr qint64 chunk = 64 * 1024;
    while (bytes.size() < count) {
        const qsizetype filled = bytes.size();
        bytes.resize(filled + qsizetype(std::min(chunk, count - filled)));
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) {
            // Takes back the growth made for this attempt; otherwise bytes that were never read
            // would count as data.
            bytes.resize(filled);
            continue;
        }
        if (got < 0)
            throw FileSystemError::fromErrno(QStringLiteral("read"), path, errno);
        bytes.resize(filled + got);
        if (got == 0)
            break;
    }
    return bytes;
}

FileDescriptor openFolderInside(const QString &folder, const QString &confinedTo, bool create) {
    if (confinedTo.isEmpty())
        return openFolderFollowingLinks(folder, create);
    const QString base = normalizePath(confinedTo);
    const QString target = normalizePath(folder);
    // This compares the paths as text, before anything is opened or made. Links are judged later,
    // during the walk.
    if (!isInsideFolder(target, base))
        throw RefusedFileError(QStringLiteral("open the folder"), folder, QStringLiteral("it lies outside ") + base);
    FileDescriptor current(::open(fileNameBytes(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("open the folder"), base, errno);
    // Links in the base itself are accepted; wherever it really lies is the measure for each level
    // below.
    const QString realBase = realPathOf(current, base);
    QString walked = base;
    // Each step is checked on the folder it reached, so a link may lead elsewhere inside the folder
    // but never out of it, and nothing is made outside.
    for (const QString &piece : target.mid(base.size()).split(u'/', Qt::SkipEmptyParts)) {
        // A base of "/" already ends in a slash, so "tmp" gives "/tmp" and not "//tmp".
        walked += (walked.endsWith(u'/') ? QString() : QStringLiteral("/")) + piece;
        const QByteArray name = fileNameBytes(piece);
        int next = ::openat(current.get(), name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        // The new folder is made relative to a descriptor that has passed its check, so swapping a
        // parent cannot move it. A link to a missing target also arrives here: mkdirat reports
        // EEXIST, and the open with O_NOFOLLOW then fails instead of making the target.
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                throw FileSystemError::fromErrno(QStringLiteral("create the folder"), walked, errno);
            // A name that appeared meanwhile is not followed: it was not there to be checked.
            next = ::openat(current.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0)
            throw FileSystemError::fromErrno(
                create ? QStringLiteral("create the folder") : QStringLiteral("open the folder"), walked, errno);
        // The assignment closes the parent's descriptor and takes ownership of the new one before
        // the check below can throw.
        current = FileDescriptor(next);
        const QString real = realPathOf(current, walked);
        if (!isInsideFolder(real, realBase))
            throw RefusedFileError(QStringLiteral("open the folder"), walked,
                                   QStringLiteral("%1 leads to %2, outside %3").arg(walked, real, base));
    }
    // The walk holds O_PATH descriptors, which cannot be used to list a folder. Opening "." from
    // the last one gives a full descriptor on that same folder without using its path again. When
    // folder and base are equal, the loop does not run and this opens the base.
    FileDescriptor opened(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened.isOpen())
        throw FileSystemError::fromErrno(QStringLiteral("open the folder"), walked, errno);
    return opened;
}

}  // namespace pelto
