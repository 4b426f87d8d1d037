#include "shared/core/atomic_write.h"

#include "shared/core/file_system_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pelto {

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
            if (errno == EINTR)
                continue;
            throw FileSystemError::fromErrno(QStringLiteral("write"), path, errno);
        }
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

StagedWrite stageBytesSync(const QString &file, const QByteArray &bytes) {
    const QString folder = QFileInfo(file).absolutePath();
    // Made here rather than with QDir::mkpath, which says only that it failed, not why.
    std::error_code madeFolder;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), madeFolder);
    if (madeFolder)
        throw FileSystemError::fromErrno(QStringLiteral("create the folder"), folder, madeFolder.value());

    const QString temporary = temporaryFileFor(file);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw FileSystemError::fromErrno(QStringLiteral("create"), temporary, errno);
    std::exception_ptr failure;
    try {
        // A replaced file keeps its permission bits, so an executable script stays executable; the
        // temporary was made with the process's default mode.
        struct stat old {};
        if (::stat(QFile::encodeName(file).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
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
        const int error = errno;
        failure = std::make_exception_ptr(FileSystemError::fromErrno(QStringLiteral("close"), temporary, error));
    }
    if (failure) {
        ::unlink(temporaryName.constData());
        std::rethrow_exception(failure);
    }
    return {file, temporary};
}

void commitStagedSync(const StagedWrite &staged) {
    if (::rename(QFile::encodeName(staged.temporary).constData(), QFile::encodeName(staged.file).constData()) != 0) {
        const int error = errno;
        discardStaged(staged);
        throw FileSystemError::fromErrno(QStringLiteral("replace"), staged.file, error);
    }
}

void discardStaged(const StagedWrite &staged) { ::unlink(QFile::encodeName(staged.temporary).constData()); }

void writeBytesAtomicallySync(const QString &file, const QByteArray &bytes) {
    const StagedWrite staged = stageBytesSync(file, bytes);
    commitStagedSync(staged);
    syncFolder(QFileInfo(file).absolutePath());
}

void writeStringAtomicallySync(const QString &file, const QString &text) {
    writeBytesAtomicallySync(file, text.toUtf8());
}

QCoro::Task<void> writeBytesAtomically(QString file, QByteArray bytes) {
    // Bound to a local first: g++ 12 destroys a capturing lambda twice when it is a temporary inside
    // a co_await expression.
    QFuture<void> done = QtConcurrent::run([file, bytes] { writeBytesAtomicallySync(file, bytes); });
    co_await done;
}

QCoro::Task<void> writeStringAtomically(QString file, QString text) {
    co_await writeBytesAtomically(std::move(file), text.toUtf8());
}

}  // namespace pelto
