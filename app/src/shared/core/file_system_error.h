#pragma once

#include <QException>
#include <QString>

namespace pelto {

// A failed file-system operation, with one sentence naming the operation, the path and the reason.
// A QException so it crosses QtConcurrent and QFuture boundaries unchanged.
class FileSystemError : public QException {
public:
    FileSystemError(QString operation, QString path, QString reason, int osError = 0);

    QString operation() const { return operation_; }
    QString path() const { return path_; }
    QString reason() const { return reason_; }
    int osError() const { return osError_; }
    QString message() const;

    const char *what() const noexcept override { return what_.constData(); }
    void raise() const override { throw *this; }
    FileSystemError *clone() const override { return new FileSystemError(*this); }

    // Builds the exception from errno as set by a failed system call.
    static FileSystemError fromErrno(const QString &operation, const QString &path, int error);

private:
    QString operation_;
    QString path_;
    QString reason_;
    int osError_ = 0;
    QByteArray what_;
};

}  // namespace pelto
