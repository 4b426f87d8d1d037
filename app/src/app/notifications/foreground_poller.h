#pragma once
// A periodic tick whose period follows whether the app is in front: one period while it is active,
// another while it is visible but not active, none while hidden. Coming to the front, or becoming
// visible again, ticks at once.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace pelto {

class ForegroundPoller : public QObject {
    Q_OBJECT

public:
    ForegroundPoller(std::chrono::milliseconds inactiveInterval, std::chrono::milliseconds resumedInterval,
                     std::function<void()> onTick, QObject *parent = nullptr);

    // The app's state changed; the app's own changes arrive here by themselves.
    void setApplicationState(Qt::ApplicationState state);
    // Stops it for good.
    void dispose();
    bool isTicking() const { return timer_.isActive(); }

private:
    std::optional<std::chrono::milliseconds> periodFor(Qt::ApplicationState state) const;
    void schedule();

    std::chrono::milliseconds inactive_;
    std::chrono::milliseconds resumed_;
    std::function<void()> onTick_;
    Qt::ApplicationState state_;
    QTimer timer_;
    bool disposed_ = false;
};

}  // namespace pelto
