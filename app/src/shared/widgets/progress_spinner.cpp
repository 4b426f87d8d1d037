/*
 * Draws a turning arc whose shape depends only on the value of one endless animation running from
 * 0 to 1. Each new value asks for a repaint, and paintEvent works out the arc's start and length
 * from it. The animation runs only between the show and hide events, so a hidden spinner causes no
 * repaints.
 */
#include "shared/widgets/progress_spinner.h"

#include "shared/theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace pelto {

ProgressSpinner::ProgressSpinner(QWidget *parent, int diameter, qreal strokeWidth)
    : QWidget(parent), diameter_(diameter), stroke_(strokeWidth), turn_(new QVariantAnimation(this)) {
    setFixedSize(diameter_, diameter_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(1400);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressSpinner::setColor(const QColor &color) {
    color_ = color;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *event) {
    turn_->start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event) {
    turn_->stop();
    QWidget::hideEvent(event);
}

void ProgressSpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = turn_->currentValue().toReal();
    // The arc's length breathes between a short and a long sweep while the whole turns.
    const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    // Two full turns plus a swing that is zero at both ends: t = 1 gives 720 degrees, the same
    // place as t = 0, so the loop has no jump.
    const qreal start = 360 * t * 2 + 120 * std::sin(M_PI * t);
    const QColor color = color_.isValid() ? color_ : AppTheme::current().scheme().primary;
    p.setPen(QPen(color, stroke_, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(stroke_ / 2 + 1, stroke_ / 2 + 1, -stroke_ / 2 - 1, -stroke_ / 2 - 1);
    // Qt counts sixteenths of a degree counterclockwise, hence the factor and the minus signs for
    // a clockwise turn.
    p.drawArc(r, int(-start * 16), int(-sweep * 16));
}

}  // namespace pelto
