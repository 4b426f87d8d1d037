#pragma once
// A result worked out once and handed to every caller: the first caller starts the work, and
// every later caller, also while it is still running, awaits the same future. The work runs
// detached from whoever came first, so that caller's cancellation or failure cannot end it.

#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace pelto {

namespace detail {
template <typename T>
QCoro::Task<void> fulfil(std::function<QCoro::Task<T>()> work, std::shared_ptr<QPromise<T>> promise) {
    QCoro::Task<T> working = work();
    T value = co_await working;
    promise->addResult(std::move(value));
    promise->finish();
}
}  // namespace detail

// Starts `work` now and gives the future of its result. `work` must not throw.
template <typename T>
QFuture<T> startPendingResult(std::function<QCoro::Task<T>()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    detail::fulfil<T>(std::move(work), promise);
    return future;
}

}  // namespace pelto
