/*
 * Draws one SVG string onto a transparent image and works out the size and baseline that place it
 * in text. The measurements come from the viewBox, and both they and the SVG are checked before
 * the image is allocated.
 */
#include "shared/rendering/math_image.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cmath>

namespace pelto {

std::optional<MathImage> drawMathSvg(const QString &svg, const MathStyle &style) {
    static const QRegularExpression viewBoxPattern(
        QStringLiteral(R"(<svg\b[^>]*\sviewBox="\s*([-\d.eE]+)\s+([-\d.eE]+)\s+([-\d.eE]+)\s+([-\d.eE]+)\s*")"));
    const QRegularExpressionMatch viewBox = viewBoxPattern.match(svg);
    if (!viewBox.hasMatch())
        return std::nullopt;
    bool ok[4] = {};
    const double top = viewBox.captured(2).toDouble(&ok[1]);
    const double width = viewBox.captured(3).toDouble(&ok[2]);
    const double height = viewBox.captured(4).toDouble(&ok[3]);
    const qreal em = style.pixelSize / 1000.0;
    const qreal ratio = style.devicePixelRatio;
    // Written as !(x > 0), the tests refuse NaN too, which x <= 0 would let through. The bound is
    // on device pixels: a width of 500 at 16 px and ratio 2 gives 500 * 0.016 * 2 = 16.
    if (!ok[1] || !ok[2] || !ok[3] || !std::isfinite(top) || !(width > 0) || !(height > 0) || !(em > 0) ||
        !(ratio > 0) || width * em * ratio > kLargestMathSide || height * em * ratio > kLargestMathSide)
        return std::nullopt;

    QString coloured = svg;
    coloured.replace(QStringLiteral("currentColor"), style.color.name(QColor::HexRgb));
    QSvgRenderer renderer(coloured.toUtf8());
    if (!renderer.isValid())
        return std::nullopt;

    MathImage math;
    math.size = QSizeF(width * em, height * em);
    // A top of -800 at 20 px puts the baseline 800 * 0.02 = 16 logical pixels down.
    math.baseline = -top * em;
    math.image = QImage(qMax(1, int(std::ceil(math.size.width() * ratio))),
                        qMax(1, int(std::ceil(math.size.height() * ratio))), QImage::Format_ARGB32_Premultiplied);
    math.image.setDevicePixelRatio(ratio);
    math.image.fill(Qt::transparent);
    QPainter painter(&math.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour went into the SVG as #rrggbb, without its alpha, so the transparency is applied
    // here.
    painter.setOpacity(style.color.alphaF());
    renderer.render(&painter, QRectF(QPointF(0, 0), math.size));
    painter.end();
    return math;
}

}  // namespace pelto
