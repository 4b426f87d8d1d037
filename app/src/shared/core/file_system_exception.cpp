/*
 * Composes the sentence for a failed file operation and stores it as UTF-8 on construction.
 */
#include "shared/core/file_system_exception.h"

#include <cstring>

namespace pelto {

FileSystemException::FileSystemException(QString operation, QString path, QString reason, int osError)
    : operation_(std::move(operation)), path_(std::move(path)), reason_(std::move(reason)), osError_(osError) {
    // Needs the members above already set, because message() reads them.
    what_ = message().toUtf8();
}

QString FileSystemException::message() const {
    // Filling all three in one call leaves a "%2" within a path untouched.
    return QStringLiteral("Could not %1 %2: %3.").arg(operation_, path_, reason_);
}

FileSystemException FileSystemException::fromErrno(const QString &operation, const QString &path, int error) {
    return FileSystemException(operation, path, QString::fromLocal8Bit(std::strerror(error)), error);
}

}  // namespace pelto
