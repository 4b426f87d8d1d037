#pragma once
// Why a file can't be attached. Screens turn these into their own sentences.

#include "shared/core/app_error.h"

namespace pelto {

class AttachmentError : public AppError {
public:
    const QString &name() const { return name_; }

protected:
    AttachmentError(QString name, const QString &sentence);

private:
    QString name_;
};

class AttachmentTooLargeError : public AttachmentError {
public:
    AttachmentTooLargeError(QString name, qint64 limit);
    qint64 limit() const { return limit_; }

private:
    qint64 limit_;
};

class AttachmentUnsupportedError : public AttachmentError {
public:
    explicit AttachmentUnsupportedError(QString name);
};

}  // namespace pelto
