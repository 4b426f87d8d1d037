#pragma once
// Runs one of the app's tasks to its end from a subcommand's plain function: the subcommands are
// straight-line programs, while the app's work is asynchronous. A failure comes back as an AppError
// with the failure's sentence, which the dispatcher prints.

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/app_error.h"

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

// Runs `task` in an event loop until it ends; returns its value or throws its failure as an AppError.
template <typename T>
T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    QCoro::Task<void> driving = detail::drive(task, value, error, loop);
    if (!driving.isReady())
        loop.exec();
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const AppError &) {
        throw;
    } catch (const std::exception &failure) {
        throw AppError(QString::fromUtf8(failure.what()));
    }
    return std::move(*value);
}

}  // namespace pelto::tools_program
