#pragma once
// Runs a piece of work on a thread of its own and hands its result back as a task that completes
// with the value, the work's error, or a stop: after a time limit (20 s unless told) or when the
// caller's stop future completes. A thread cannot be killed safely, so a stopped worker is told to
// stop through its StopToken and simply abandoned: the caller never waits for it, and what it
// returns late is dropped. The work must therefore own (copy) everything it uses.

#include <QException>
#include <QFuture>
#include <QString>
#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto {

// The failure of a worker that was stopped, by its time limit or by the caller.
class IsolateStoppedError : public QException {
public:
    explicit IsolateStoppedError(bool timedOut);
    bool timedOut() const { return timedOut_; }
    // "The work took too long and was stopped." or "The work was stopped."
    QString message() const;
    const char *what() const noexcept override { return what_.constData(); }
    void raise() const override { throw *this; }
    IsolateStoppedError *clone() const override { return new IsolateStoppedError(*this); }

private:
    bool timedOut_;
    QByteArray what_;
};

// An error the work threw, carried back with its text and (when known) its stack trace.
class RemoteError : public QException {
public:
    RemoteError(QString description, QString stackTrace);
    QString description() const { return description_; }
    QString stackTrace() const { return stackTrace_; }
    const char *what() const noexcept override { return what_.constData(); }
    void raise() const override { throw *this; }
    RemoteError *clone() const override { return new RemoteError(*this); }

private:
    QString description_;
    QString stackTrace_;
    QByteArray what_;
};

// Tells a running work that its result is no longer wanted; long loops should check it.
class StopToken {
public:
    StopToken() : flag_(std::make_shared<std::atomic_bool>(false)) {}
    bool stopRequested() const { return flag_->load(std::memory_order_relaxed); }
    void requestStop() const { flag_->store(true, std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic_bool> flag_;
};

inline constexpr std::chrono::milliseconds kStoppableTimeLimit{20000};

namespace detail {
QCoro::Task<std::any> runStoppableAny(std::function<std::any(const StopToken &)> work,
                                      std::optional<QFuture<void>> stop, std::chrono::milliseconds limit);
}

// Runs `work` in a new background thread. Completes with its value, throws RemoteError when the
// work threw, or IsolateStoppedError when the limit passed or `stop` completed first (a `stop` that fails
// is ignored). T must be movable.
template <typename T>
QCoro::Task<T> runStoppable(std::function<T(const StopToken &)> work, std::optional<QFuture<void>> stop = std::nullopt,
                            std::chrono::milliseconds limit = kStoppableTimeLimit) {
    // Bound to locals first: g++ 12 destroys a capturing lambda twice when it is a temporary inside
    // a co_await expression. The value travels behind a pointer, because a future hands out copies
    // of its result and a value such as a long chat's messages takes longer to copy than to read.
    std::function<std::any(const StopToken &)> erased = [work = std::move(work)](const StopToken &token) {
        return std::any(std::make_shared<T>(work(token)));
    };
    QCoro::Task<std::any> running = detail::runStoppableAny(std::move(erased), std::move(stop), limit);
    std::any result = co_await running;
    // Nothing else reads the value: the future that also points to it is gone with the run.
    co_return std::move(*std::any_cast<std::shared_ptr<T>>(result));
}

}  // namespace pelto
