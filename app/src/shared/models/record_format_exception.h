#pragma once
// Failure of reading a stored record: one English sentence that names the key at fault.

#include <QString>
#include <exception>
#include <string>

namespace pelto {

class RecordFormatException : public std::exception {
public:
    explicit RecordFormatException(QString message);

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace pelto
