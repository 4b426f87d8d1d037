#include "shared/core/stoppable_worker.h"

#include <QObject>
#include <QPromise>
#include <QTimer>
#include <mutex>
#include <qcoro/qcorofuture.h>
#include <thread>

namespace pelto {

IsolateStoppedError::IsolateStoppedError(bool timedOut) : timedOut_(timedOut), what_(message().toUtf8()) {}

QString IsolateStoppedError::message() const {
    return timedOut_ ? QStringLiteral("The work took too long and was stopped.")
                     : QStringLiteral("The work was stopped.");
}

RemoteError::RemoteError(QString description, QString stackTrace)
    : description_(std::move(description)), stackTrace_(std::move(stackTrace)), what_(description_.toUtf8()) {}

namespace detail {

namespace {

// Shared by the caller and the worker thread, which may outlive the caller's wait.
struct Run {
    std::mutex mutex;
    bool finished = false;
    QPromise<std::any> promise;
    StopToken token;

    // The first event to arrive decides the result; later ones are dropped.
    template <typename Fill>
    void finish(Fill fill) {
        std::lock_guard lock(mutex);
        if (finished)
            return;
        finished = true;
        token.requestStop();
        fill(promise);
        promise.finish();
    }
};

}  // namespace

QCoro::Task<std::any> runStoppableAny(std::function<std::any(const StopToken &)> work,
                                      std::optional<QFuture<void>> stop, std::chrono::milliseconds limit) {
    auto run = std::make_shared<Run>();
    run->promise.start();
    QFuture<std::any> result = run->promise.future();

    // Spawning may throw (no threads left): that failure goes to the caller as it is.
    std::thread([run, work = std::move(work)] {
        try {
            std::any value = work(run->token);
            run->finish([&](QPromise<std::any> &p) { p.addResult(std::move(value)); });
        } catch (const std::exception &e) {
            const RemoteError error(QString::fromUtf8(e.what()), QString());
            run->finish([&](QPromise<std::any> &p) { p.setException(error); });
        } catch (...) {
            const RemoteError error(QStringLiteral("The work failed with an unknown error."), QString());
            run->finish([&](QPromise<std::any> &p) { p.setException(error); });
        }
    }).detach();

    // Timer and stop watch live as long as this wait; ending it disconnects them.
    QObject guard;
    auto *timer = new QTimer(&guard);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &guard,
                     [run] { run->finish([](QPromise<std::any> &p) { p.setException(IsolateStoppedError(true)); }); });
    timer->start(limit);
    if (stop) {
        stop->then(&guard,
                   [run] { run->finish([](QPromise<std::any> &p) { p.setException(IsolateStoppedError(false)); }); });
    }

    co_return co_await result;
}

}  // namespace detail

}  // namespace pelto
