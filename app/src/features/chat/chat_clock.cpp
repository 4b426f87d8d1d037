#include "features/chat/chat_clock.h"

#include <QTimer>

namespace pelto {

qint64 ChatClock::nowMicroseconds() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<void> ChatClock::after(std::chrono::milliseconds delay, std::function<void()> fire) {
    // The callback may drop the handle while the timer is still emitting, so the timer goes later.
    std::shared_ptr<QTimer> timer(new QTimer, [](QTimer *held) {
        held->stop();
        held->deleteLater();
    });
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(fire));
    timer->start(delay);
    return timer;
}

}  // namespace pelto
