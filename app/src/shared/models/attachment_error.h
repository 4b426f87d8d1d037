#pragma once
// Why a file can't be attached. Screens turn these into their own sentences.

#include "shared/core/app_error.h"

namespace pelto {

class AttachmentError : public AppError {
public:
    const QString &name() const { return m_name; }

protected:
    AttachmentError(QString name, const QString &sentence);

private:
    QString m_name;
};

class AttachmentTooLarge : public AttachmentError {
public:
    AttachmentTooLarge(QString name, qint64 limit);
    qint64 limit() const { return m_limit; }

private:
    qint64 m_limit;
};

class AttachmentUnsupported : public AttachmentError {
public:
    explicit AttachmentUnsupported(QString name);
};

}  // namespace pelto
