#pragma once

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace pelto {

class ProgressSpinner;

// A spinner that shows nothing for its first 400 ms on screen, then fades in over 160 ms, so quick
// work never flashes an indicator.
class DelayedProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 400;
    static constexpr int kFadeMs = 160;

    explicit DelayedProgress(QWidget *parent = nullptr, int diameter = 24);

    // Whether the delay has passed and the indicator shows.
    bool revealed() const { return revealed_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void reveal();

    bool revealed_ = false;
    QTimer timer_;
    ProgressSpinner *spinner_;
    QGraphicsOpacityEffect *opacity_;
    QPropertyAnimation *fade_;
};

}  // namespace pelto
