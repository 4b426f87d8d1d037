/*
 * Drives one repeating timer from the Qt application state. The constructor reads the current
 * state and starts the timer without an immediate tick; later changes go through
 * setApplicationState, which may tick at once and then restarts the timer with the new state's
 * period.
 */
#include "app/notifications/foreground_poller.h"

#include <QGuiApplication>

namespace pelto {

ForegroundPoller::ForegroundPoller(std::chrono::milliseconds inactiveInterval,
                                   std::chrono::milliseconds resumedInterval, std::function<void()> onTick,
                                   QObject *parent)
    : QObject(parent), inactive_(inactiveInterval), resumed_(resumedInterval), onTick_(std::move(onTick)),
      state_(qGuiApp ? QGuiApplication::applicationState() : Qt::ApplicationActive) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The call runs on a local copy, which keeps the callable alive until it returns even if
        // onTick_ is gone by then.
        const std::function<void()> tick = onTick_;
        tick();
    });
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ForegroundPoller::setApplicationState);
    schedule();
}

std::optional<std::chrono::milliseconds> ForegroundPoller::periodFor(Qt::ApplicationState state) const {
    if (state == Qt::ApplicationActive)
        return resumed_;
    if (state == Qt::ApplicationInactive)
        return inactive_;
    // Hidden and suspended both end here: no period means no timer.
    return std::nullopt;
}

void ForegroundPoller::setApplicationState(Qt::ApplicationState state) {
    if (disposed_ || state == state_)
        return;
    const Qt::ApplicationState old = std::exchange(state_, state);
    const bool cameToFront = state == Qt::ApplicationActive && old != Qt::ApplicationActive;
    // Hidden to inactive ticks, as a period appears; active to inactive has one on both sides and
    // does not.
    const bool becameVisible = periodFor(state) && !periodFor(old);
    if (cameToFront || becameVisible) {
        const std::function<void()> tick = onTick_;
        tick();
    }
    schedule();
}

void ForegroundPoller::schedule() {
    timer_.stop();
    if (disposed_)
        return;
    if (const std::optional<std::chrono::milliseconds> period = periodFor(state_)) {
        timer_.setInterval(*period);
        timer_.start();
    }
}

void ForegroundPoller::dispose() {
    // The flag makes later direct calls to setApplicationState return early.
    disposed_ = true;
    timer_.stop();
    if (qGuiApp)
        disconnect(qGuiApp, nullptr, this, nullptr);
}

}  // namespace pelto
