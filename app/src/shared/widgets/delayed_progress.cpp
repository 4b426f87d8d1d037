/*
 * Holds back a spinner so that short waits show nothing. Showing the widget starts a one-shot
 * timer, hiding it stops the timer, and only when it runs out does reveal show the spinner and
 * fade it in.
 */
#include "shared/widgets/delayed_progress.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/progress_spinner.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>

namespace pelto {

DelayedProgress::DelayedProgress(QWidget *parent, int diameter)
    : QWidget(parent), spinner_(new ProgressSpinner(this, diameter, diameter >= 24 ? 3 : 2)),
      opacity_(new QGraphicsOpacityEffect(this)), fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinner_, 0, Qt::AlignCenter);
    // Only the spinner is hidden; the widget has its full fixed size from the start, so nothing
    // around it moves on reveal.
    spinner_->hide();
    opacity_->setOpacity(0);
    spinner_->setGraphicsEffect(opacity_);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &DelayedProgress::reveal);
    setFixedSize(diameter, diameter);
}

void DelayedProgress::showEvent(QShowEvent *event) {
    // A wait cut short by hiding starts over in full at the next show. Once revealed, the spinner
    // stays so and returns without a delay.
    if (!revealed_ && !timer_.isActive())
        timer_.start();
    QWidget::showEvent(event);
}

void DelayedProgress::hideEvent(QHideEvent *event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void DelayedProgress::reveal() {
    if (!isVisible())
        return;
    revealed_ = true;
    spinner_->show();
    fade_->setDuration(AppTheme::movement(this, kFadeMs));
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    // With a duration of zero there is nothing to animate, so full opacity is set directly.
    if (fade_->duration() == 0)
        opacity_->setOpacity(1);
    else
        fade_->start();
}

}  // namespace pelto
