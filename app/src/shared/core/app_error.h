#pragma once
// The base of the app's typed failures: one English sentence for the user, kept as text for
// screens and as UTF-8 for what().

#include <QString>
#include <exception>
#include <string>

namespace pelto {

class AppError : public std::exception {
public:
    explicit AppError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString &message() const { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

}  // namespace pelto
