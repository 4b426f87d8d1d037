/*
 * Turns a failed operation into one readable sentence, kept as UTF-8 bytes for what().
 */
#include "shared/core/file_system_error.h"

#include <cstring>

namespace pelto {

FileSystemError::FileSystemError(QString operation, QString path, QString reason, int osError)
    : operation_(std::move(operation)), path_(std::move(path)), reason_(std::move(reason)), osError_(osError) {
    // Must follow the initialisers, since message() reads those members.
    what_ = message().toUtf8();
}

QString FileSystemError::message() const {
    // One arg() call fills all places together, so a "%1" inside a path stays as it is.
    return QStringLiteral("Could not %1 %2: %3.").arg(operation_, path_, reason_);
}

FileSystemError FileSystemError::fromErrno(const QString &operation, const QString &path, int error) {
    return FileSystemError(operation, path, QString::fromLocal8Bit(std::strerror(error)), error);
}

}  // namespace pelto
