/*
 * Renders its source into a pixmap and paints that back at the stored opacity and scale, each
 * setter asking for a repaint.
 */
#include "shared/widgets/fade_scale_effect.h"

#include <QPainter>

namespace pelto {

FadeScaleEffect::FadeScaleEffect(QObject *parent) : QGraphicsEffect(parent) {}

void FadeScaleEffect::setOpacity(qreal opacity) {
    opacity_ = opacity;
    update();
}

void FadeScaleEffect::setScale(qreal scale) {
    scale_ = scale;
    update();
}

void FadeScaleEffect::draw(QPainter *painter) {
    // Returning here also spares rendering the source for an invisible result.
    if (opacity_ <= 0)
        return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = boundingRect();
    painter->save();
    painter->setOpacity(opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = bounds.center();
    // Moving the centre to the origin and back keeps it fixed while the rest scales.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

}  // namespace pelto
