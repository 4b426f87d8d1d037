/*
 * Counts elapsed time from one of two timers, chosen by setReduceMotion, which must be called once
 * before anything ticks. Both timers end in publish, which announces each tick and, separately, a
 * change of the whole second.
 */
#include "features/chat/ui/transcript/activity_clock.h"

#include <cmath>

namespace pelto {

ActivityClock::ActivityClock(QObject *parent) : QObject(parent) {
    frames_.setInterval(16);
    frames_.setTimerType(Qt::PreciseTimer);
    seconds_.setInterval(1000);
    connect(&frames_, &QTimer::timeout, this, [this] { frameTick(std::chrono::milliseconds(tickerStart_.elapsed())); });
    connect(&seconds_, &QTimer::timeout, this, &ActivityClock::secondTick);
}

void ActivityClock::setReduceMotion(bool reduce) {
    // reduceMotion_ begins as false, so without started_ a first call with false would start no
    // timer.
    if (started_ && reduce == reduceMotion_)
        return;
    started_ = true;
    reduceMotion_ = reduce;
    // Frame ticks add the ticker's time to this base, so a late frame loses nothing.
    base_ = elapsed_;
    if (reduce) {
        frames_.stop();
        seconds_.start();
    } else {
        seconds_.stop();
        tickerStart_.start();
        frames_.start();
    }
}

void ActivityClock::stop() {
    frames_.stop();
    seconds_.stop();
}

void ActivityClock::frameTick(std::chrono::duration<double> sinceTickerStart) {
    elapsed_ = base_ + sinceTickerStart;
    publish();
}

void ActivityClock::secondTick() {
    elapsed_ += std::chrono::seconds(1);
    publish();
}

void ActivityClock::publish() {
    emit ticked();
    const auto whole = qint64(std::floor(elapsed_.count()));
    if (whole != shownSeconds_) {
        shownSeconds_ = whole;
        emit secondChanged();
    }
}

}  // namespace pelto
