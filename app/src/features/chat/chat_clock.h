#pragma once
// The chat controller's sense of time: the moment a chat is made (its id counts microseconds) and
// the wait before a failed save is tried again. Tests hand in a clock they move by hand, so a retry
// ten seconds away is checked without waiting ten seconds.

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <memory>

namespace pelto {

class ChatClock {
public:
    virtual ~ChatClock() = default;

    // Microseconds since the epoch.
    virtual qint64 nowMicroseconds() const;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMicroseconds() / 1000, QTimeZone::utc()); }
    // Calls `fire` once, on this thread, after `delay`, unless the returned handle was dropped first.
    virtual std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> fire);
};

}  // namespace pelto
