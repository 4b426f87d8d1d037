#include "testing/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace testing_support {

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition may change on another thread without any event here, so a timer wakes the wait
    // every few milliseconds. Between checks the thread sleeps in the event dispatcher: spinning
    // with short sleeps instead starved freshly started child processes for tens of seconds on a
    // busy machine.
    QTimer tick;
    tick.setInterval(5);
    tick.start();
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace testing_support
