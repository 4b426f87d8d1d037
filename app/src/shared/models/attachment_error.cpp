/*
 * Words why a file was refused, starting with its name, and keeps the name (and the limit in
 * bytes) for callers that write their own sentence.
 */
#include "shared/models/attachment_error.h"

namespace pelto {

AttachmentError::AttachmentError(QString name, const QString &sentence) : AppError(sentence), name_(std::move(name)) {}

// The name is copied to the base, not moved, because the sentence beside it reads it too and
// arguments have no fixed evaluation order.
AttachmentTooLargeError::AttachmentTooLargeError(QString name, qint64 limit)
    : AttachmentError(name, QStringLiteral("%1 is larger than %2 MB.").arg(name).arg(limit / (1024 * 1024))),
      limit_(limit) {}

AttachmentUnsupportedError::AttachmentUnsupportedError(QString name)
    : AttachmentError(name, QStringLiteral("%1 isn't an image, a PDF or a text file.").arg(name)) {}

}  // namespace pelto
