#include "shared/theme/app_switch.h"

#include "shared/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace pelto {

AppSwitch::AppSwitch(QWidget *parent) : QAbstractButton(parent), slide_(new QVariantAnimation(this)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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

void AppSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    moveThumb();
}

void AppSwitch::moveThumb() {
    const qreal target = isChecked() ? 1 : 0;
    slide_->stop();
    const int duration = isVisible() ? AppTheme::movement(this, 140) : 0;
    if (duration == 0) {
        position_ = target;
        update();
        return;
    }
    slide_->setDuration(duration);
    slide_->setStartValue(position_);
    slide_->setEndValue(target);
    slide_->start();
}

void AppSwitch::paintEvent(QPaintEvent *) {
    const AppColorScheme &s = AppTheme::current().scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.38);
    const QRectF track = QRectF(0, 0, 40, 24).translated((width() - 40) / 2.0, (height() - 24) / 2.0);
    const QColor off = withAlpha(s.onSurface, s.dark ? 0.24 : 0.16);
    const QColor on = s.primary;
    auto mix = [this](int a, int b) { return int(a + (b - a) * position_); };
    const QColor fill(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()),
                      mix(off.alpha(), on.alpha()));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, 12, 12);
    const qreal d = 18;
    const QRectF thumb(track.left() + 3 + (track.width() - d - 6) * position_, track.top() + 3, d, d);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(thumb.translated(0, 0.75));
    p.setBrush(Qt::white);
    p.drawEllipse(thumb);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(s.primary, 0.5), 2));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 14, 14);
    }
}

}  // namespace pelto
