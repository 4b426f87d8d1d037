#pragma once

#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace testing_support {

// Runs the event loop until `done` returns true or `timeoutMs` passes; returns whether it became true.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

namespace detail {
template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                            QEventLoop &loop) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> driveTask(QCoro::Task<void> &task, std::exception_ptr &error, bool &done, QEventLoop &loop) {
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace detail

// Runs `task` to its end in a nested event loop and returns its value or rethrows its exception.
// (QCoro::waitFor never returns when the task throws.) Throws std::runtime_error after `timeoutMs`.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.quit(); });
    if constexpr (std::is_void_v<T>) {
        auto driver = detail::driveTask(task, error, done, loop);
        if (!done)
            loop.exec();
        if (!done)
            throw std::runtime_error("the task did not finish in time");
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto driver = detail::driveTask(task, result, error, done, loop);
        if (!done)
            loop.exec();
        if (!done)
            throw std::runtime_error("the task did not finish in time");
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

}  // namespace testing_support
