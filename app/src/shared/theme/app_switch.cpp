/*
 * Draws an on/off switch from a single number, position_, which runs from 0 (off) to 1 (on) and
 * sets both the thumb's place and the colour mix. A change of the checked state leads to
 * moveThumb, which slides or jumps that number to its new end, and each step asks for a repaint.
 */
#include "shared/theme/app_switch.h"

#include "shared/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace pelto {

AppSwitch::AppSwitch(QWidget *parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProperty("focusRadius", 999);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        position_ = v.toReal();
        update();
    });
}

void AppSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    moveThumb();
}

// Clicks arrive here and setChecked through checkStateSet, so both move the thumb. The base call
// goes first because moveThumb reads the new state.
void AppSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    moveThumb();
}

void AppSwitch::moveThumb() {
    const qreal target = isChecked() ? 1 : 0;
    slide_->stop();
    // Hidden switches and reduced motion give 0, and the thumb jumps.
    const int duration = isVisible() ? AppTheme::movement(this, 140) : 0;
    if (duration == 0) {
        position_ = target;
        update();
        return;
    }
    slide_->setDuration(duration);
    // Starting from the current position lets a switch toggled in mid-slide turn back without a
    // jump.
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

void AppSwitch::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const InteractionColors &ix = theme.interaction();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    const QRectF track = QRectF(0, 0, 40, 24).translated((width() - 40) / 2.0, (height() - 24) / 2.0);
    auto mix = [this](const QColor &from, const QColor &to) {
        auto channel = [this](int a, int b) { return int(a + (b - a) * position_); };
        return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()),
                      channel(from.alpha(), to.alpha()));
    };
    p.setPen(Qt::NoPen);
    p.setBrush(mix(ix.switchTrack, theme.scheme().primary));
    p.drawRoundedRect(track, 12, 12);
    if (ix.trackSide.alpha() > 0 && position_ < 1) {
        // The hollow track of the high-contrast themes: its side fades as the fill comes in.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(ix.trackSide, ix.trackSide.alphaF() * (1 - position_)), 2));
        p.drawRoundedRect(track.adjusted(1, 1, -1, -1), 11, 11);
        p.setPen(Qt::NoPen);
    }
    const qreal d = 18;
    // The thumb travels 40 - 18 - 6 = 16 px, from 3 to 19, leaving 3 px at either end.
    const QRectF thumb(track.left() + 3 + (track.width() - d - 6) * position_, track.top() + 3, d, d);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(thumb.translated(0, 0.75));
    p.setBrush(mix(ix.thumb, ix.thumbOn));
    p.drawEllipse(thumb);
    // The keyboard focus ring is drawn around the control by the app's focus frame.
}

}  // namespace pelto
