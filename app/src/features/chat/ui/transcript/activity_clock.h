#pragma once
// How long an activity line has shown, counted from its creation across changes of label and
// activity. With motion allowed it ticks every frame (the mark and the shimmer move); under reduced
// motion a one-second timer advances it, and no frame timer runs at all.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace pelto {

class ActivityClock : public QObject {
    Q_OBJECT
public:
    explicit ActivityClock(QObject *parent = nullptr);

    std::chrono::duration<double> elapsed() const { return elapsed_; }
    qint64 shownSeconds() const { return shownSeconds_; }
    bool reduceMotion() const { return reduceMotion_; }
    bool frameTickerRunning() const { return frames_.isActive(); }
    bool secondTimerRunning() const { return seconds_.isActive(); }

    // Starts the ticker or the one-second timer that suits the setting; a change keeps the count.
    void setReduceMotion(bool reduce);
    void stop();

    // What each tick does; public so that a test can drive the clock without waiting.
    void frameTick(std::chrono::duration<double> sinceTickerStart);
    void secondTick();

signals:
    // Every new elapsed value: the mark and the shimmer repaint.
    void ticked();
    // The whole seconds changed: the extras change.
    void secondChanged();

private:
    void publish();

    std::chrono::duration<double> elapsed_{0};
    std::chrono::duration<double> base_{0};
    qint64 shownSeconds_ = 0;
    bool reduceMotion_ = false;
    bool started_ = false;
    QTimer frames_;
    QTimer seconds_;
    QElapsedTimer tickerStart_;
};

}  // namespace pelto
