#pragma once
// How long a background command has run: to now while it runs, ticking once a second, and to its
// end once it has exited, followed by " · " and its exit code, in the error colour for a code other
// than 0. The timer stops at the first tick that finds the command ended, so a finished command
// costs nothing more.

#include <QTimer>
#include <QWidget>
#include <memory>

#include "agent/tools/background_process.h"
#include "shared/theme/app_theme.h"

namespace pelto {

class RunningTime : public QWidget {
    Q_OBJECT
public:
    RunningTime(std::shared_ptr<tools::BackgroundProcess> process, TextStyle style, QWidget *parent = nullptr);

    // Another command: the timer starts when it runs and none ticks, and stops when it has ended.
    void setProcess(std::shared_ptr<tools::BackgroundProcess> process);
    QString text() const;
    bool ticking() const { return timer_.isActive(); }
    // The ticks so far; what tests count.
    int ticks() const { return ticks_; }
    QColor colour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void check();
    void tick();

    std::shared_ptr<tools::BackgroundProcess> process_;
    TextStyle style_;
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace pelto
