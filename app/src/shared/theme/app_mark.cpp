#include "shared/theme/app_mark.h"

#include "shared/theme/app_theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace pelto {

namespace {

// A teardrop: the circle (centre c, radius r) and a tip outside it, joined by the two tangents, the
// larger arc between the tangent points closing the shape. Built in a unit figure of side 1.
QPainterPath teardrop(QPointF c, qreal r, QPointF tip) {
    const QPointF d = tip - c;
    const qreal dist = std::hypot(d.x(), d.y());
    QPainterPath path;
    if (dist <= r) {
        path.addEllipse(c, r, r);
        return path;
    }
    const qreal towardTip = std::atan2(d.y(), d.x());
    const qreal alpha = std::acos(r / dist);
    constexpr int steps = 48;
    path.moveTo(tip);
    // From the tangent point at towardTip + alpha, the long way round to towardTip - alpha.
    const qreal start = towardTip + alpha;
    const qreal span = 2 * M_PI - 2 * alpha;
    for (int i = 0; i <= steps; ++i) {
        const qreal a = start + span * i / steps;
        path.lineTo(c + QPointF(std::cos(a) * r, std::sin(a) * r));
    }
    path.closeSubpath();
    return path;
}

QPointF polar(qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return {std::cos(a) * radius, std::sin(a) * radius};
}

}  // namespace

AppMark::AppMark(int side, QWidget *parent, QColor color) : QWidget(parent), side_(side), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(side_, side_);
}

void AppMark::setSide(int side) {
    if (side == side_)
        return;
    side_ = side;
    cache_ = QPixmap();
    setFixedSize(side_, side_);
    updateGeometry();
}

void AppMark::setColor(const QColor &color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QColor AppMark::effectiveColor() const { return color_.isValid() ? color_ : AppTheme::current().accentRed(); }

void AppMark::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

void AppMark::paintEvent(QPaintEvent *) {
    const QColor color = effectiveColor();
    const qreal dpr = devicePixelRatioF();
    if (cache_.isNull() || cacheColor_ != color || cache_.size() != size() * dpr) {
        // The mark draws into its own layer so the erased holes stay transparent over any background.
        QPixmap layer(size() * dpr);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        QPainter p(&layer);
        paintMark(p, QRectF(QPointF(0, 0), QSizeF(size())), color);
        p.end();
        cache_ = layer;
        cacheColor_ = color;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, cache_);
}

void AppMark::paintMark(QPainter &painter, const QRectF &rect, const QColor &color) {
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    painter.scale(side, side);  // the figure is drawn in a unit square centred on the origin

    // Each petal is a teardrop whose tip sweeps sideways, so the three turn together about the centre.
    constexpr qreal stroke = 0.06;
    constexpr qreal sweep = 118;  // direction of a tip, in degrees from its petal's own direction
    for (int i = 0; i < 3; ++i) {
        const qreal turn = -90 + 120.0 * i;
        const QPointF c = polar(0.2, turn);
        const QPainterPath outer = teardrop(c, 0.15, c + polar(0.27, turn + sweep));
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPath(outer);
    }
    for (int i = 0; i < 3; ++i) {
        const qreal turn = -90 + 120.0 * i;
        const QPointF c = polar(0.2, turn);
        const QPainterPath inner = teardrop(c, 0.068, c + polar(0.14, turn + sweep));
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, 0.018, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::black);
        painter.drawPath(inner);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, 0.03, 0.03);
    }
    painter.restore();
}

QIcon AppMark::windowIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintMark(painter, QRectF(0, 0, side, side), AppTheme::light().accentRed());
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace pelto
