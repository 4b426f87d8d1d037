#pragma once
// Why a file can't be attached. Screens turn these into their own sentences.

#include <QString>
#include <exception>
#include <string>

namespace pelto {

class AttachmentError : public std::exception {
public:
    const QString &name() const { return m_name; }
    const char *what() const noexcept override { return m_what.c_str(); }

protected:
    AttachmentError(QString name, const QString &sentence);

private:
    QString m_name;
    std::string m_what;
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
