// What the search subcommands (grep, glob, files, fuzzy) share: running one of the app's tasks to
// its end from a plain main(), and git's file list of a folder through the app's git client.
#pragma once

#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools_program {

namespace detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> &task, std::optional<T> &value, std::exception_ptr &error, QEventLoop &loop) {
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}
}  // namespace detail

// Runs `task` in an event loop until it ends; returns its value or rethrows its failure.
template <typename T>
T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::Task<void> driving = detail::drive(task, value, error, loop);
    if (!driving.isReady())
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

// Git's list of the folder's files (tracked, and untracked ones not ignored); none outside a
// repository.
QCoro::Task<std::optional<QStringList>> gitFilesOf(QString folder);

// The folder argument made absolute without a trailing "/"; throws UsageError when it is not a folder.
QString folderArgument(const QString &argument);

// Writes each line followed by "\n" to standard output.
void writeLines(const QStringList &lines);

}  // namespace pelto::tools_program
