#pragma once

#include <QString>
#include <exception>
#include <string>

namespace pelto {

// The app's preferences store cannot be made, such as when there is no data folder to keep it in.
class PreferencesException : public std::exception {
public:
    explicit PreferencesException(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace pelto
