/*
 * Paints the session panel's fill bars, all through paintBar, which takes a start and an end as
 * shares of the track. A SessionMeter with a fraction fills from the start up to it; without one,
 * a looping animation moves a short bar across, and each new animation value asks for a repaint.
 * The animation runs between the show and hide events, so a hidden meter causes no repaints.
 */
#include "features/chat/ui/session/session_meter.h"

#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace pelto {

namespace {

constexpr int kMeterHeight = 6;
constexpr qreal kMeterRadius = 3;
constexpr int kRunMs = 1400;
// The share of the track a running bar covers.
constexpr qreal kRunningShare = 0.3;

// Paints the whole track first, then the bar from `from` to `to`, both expected within 0 to 1. An
// empty or reversed range leaves just the track.
void paintBar(QPainter &painter, const QRectF &track, qreal from, qreal to, qreal radius, const QColor &fill) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    AppTheme::paintContinuous(painter, track, radius, scheme.surfaceContainerHighest);
    if (to <= from)
        return;
    // A bar narrower than its rounded ends would draw as a dot past its value: clip it to the track.
    painter.save();
    painter.setClipPath(AppTheme::continuous(track, radius));
    // A bar narrower than two radii is lengthened to the left, which keeps its right end at the
    // true value. On a track 100 wide, 0.02 with radius 3 gives a bar 2 wide; it becomes 8 wide,
    // from -6 to 2, and the clip hides what lies before 0.
    const QRectF bar(track.left() + from * track.width(), track.top(), (to - from) * track.width(), track.height());
    AppTheme::paintContinuous(painter, bar.width() < 2 * radius ? bar.adjusted(-2 * radius, 0, 0, 0) : bar, radius,
                              fill);
    painter.restore();
}

}  // namespace

SessionMeter::SessionMeter(std::optional<double> fraction, std::optional<QColor> colour, QWidget *parent)
    : QWidget(parent), fraction_(fraction), colour_(std::move(colour)) {
    setFixedHeight(kMeterHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // `run_` stays null when there is a fraction, so the event handlers test it before use.
    if (!fraction_) {
        run_ = new QVariantAnimation(this);
        run_->setStartValue(0.0);
        run_->setEndValue(1.0);
        run_->setDuration(kRunMs);
        // A loop count of -1 repeats until hideEvent stops it.
        run_->setLoopCount(-1);
        connect(run_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
}

void SessionMeter::showEvent(QShowEvent *event) {
    if (run_)
        run_->start();
    QWidget::showEvent(event);
}

void SessionMeter::hideEvent(QHideEvent *event) {
    if (run_)
        run_->stop();
    QWidget::hideEvent(event);
}

void SessionMeter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = colour_.value_or(AppTheme::current().scheme().primary);
    const QRectF track(rect());
    if (fraction_) {
        paintBar(painter, track, 0, std::clamp(*fraction_, 0.0, 1.0), kMeterRadius, fill);
        return;
    }
    // The bar enters from the start and leaves at the end; one pass per loop.
    const qreal phase = run_ ? run_->currentValue().toDouble() : 0;
    // The head travels 1.3 track widths so that the tail can leave too. At phase 0.5 the head is
    // at 0.65 and the bar covers 0.35 to 0.65; at phases 0 and 1 the range is empty, so the jump
    // back to the start does not show.
    const qreal head = phase * (1 + kRunningShare);
    paintBar(painter, track, std::max(0.0, head - kRunningShare), std::min(1.0, head), kMeterRadius, fill);
}

SessionMiniMeter::SessionMiniMeter(double fraction, std::optional<QColor> colour, QWidget *parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), colour_(std::move(colour)) {
    setFixedSize(28, 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SessionMiniMeter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Twice this radius is far more than the width of 28, so paintBar lengthens the bar to the
    // left at any fraction above 0.
    paintBar(painter, QRectF(rect()), 0, fraction_, 999, colour_.value_or(AppTheme::current().scheme().primary));
}

}  // namespace pelto
