#pragma once
// The base of the app's typed failures: one English sentence for the user, kept as text for
// screens and as UTF-8 for what().

#include <QString>
#include <exception>
#include <string>

namespace pelto {

class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace pelto
