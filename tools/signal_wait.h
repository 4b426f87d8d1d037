#pragma once
// A coroutine's wait for the next emission of one or more signals that may be emitted several
// times in one turn of the event loop. QCoro's own signal awaiter hands each emission over through
// a queued call made on the sender, which outlives the wait: an emission after the first, queued
// before the first was delivered, reaches a waiter that is gone. Here the connections are direct,
// held by an object of the wait's own and dropped with it, and the waiter resumes from a future
// that the first emission finishes.

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace pelto::tools_program {

class SignalWait {
public:
    SignalWait() { emitted_.start(); }
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;

    // Ends the wait at the next emission of `signal`; its arguments are not kept.
    template <typename Sender, typename Signal>
    void on(const Sender *sender, Signal signal) {
        QObject::connect(sender, signal, &connections_, [this] { end(); });
    }

    // Resumes after the first emission of any signal given to on() since this wait was made.
    QCoro::Task<void> next() {
        QFuture<void> emitted = emitted_.future();
        co_await emitted;
    }

private:
    void end() {
        if (!emitted_.future().isFinished())
            emitted_.finish();
    }

    QObject connections_;
    QPromise<void> emitted_;
};

}  // namespace pelto::tools_program
