/*
 * Fits a picture into the window, bounds zoom and pan, and builds the short texts shown with the
 * image. The margins from imageRect feed both fitScale and pictureRect, so the scale and the
 * placement agree. Zooming runs through zoomTo, which limits the target with clampScale, measures
 * the present zoom with scaleOf and passes its result through clampPan. Nothing is kept between
 * calls: the caller holds the transformation and hands it back in for the next step.
 */
#include "shared/widgets/image_viewer_geometry.h"

#include "l10n/app_localizations.h"

#include <QStringList>
#include <cmath>

namespace pelto {

QRectF ImageViewerGeometry::imageRect(const QSizeF &view, bool withStrip) {
    return QRectF(QPointF(0, 0), view)
        .adjusted(kSideMargin, kTopBottomMargin, -kSideMargin, -(withStrip ? kStripMargin : kTopBottomMargin));
}

qreal ImageViewerGeometry::fitScale(const QSizeF &view, const QSize &pixels, bool withStrip) {
    const QRectF area = imageRect(view, withStrip);
    // A window narrower than the two side margins (144) gives a negative width here, which would
    // turn into a negative scale below.
    if (pixels.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return 1;
    // For 4000 × 3000 pixels in an area of 1056 × 672 the ratios are 0.264 and 0.224; the smaller
    // one wins, so both sides fit.
    return std::min({1.0, area.width() / pixels.width(), area.height() / pixels.height()});
}

QRectF ImageViewerGeometry::pictureRect(const QSizeF &view, const QSize &pixels, bool withStrip) {
    const QRectF area = imageRect(view, withStrip);
    if (pixels.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return {};
    const qreal fit = fitScale(view, pixels, withStrip);
    const QSizeF size(pixels.width() * fit, pixels.height() * fit);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

qreal ImageViewerGeometry::scaleOf(const QTransform &t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

qreal ImageViewerGeometry::clampScale(qreal scale) { return std::clamp(scale, kMinScale, kMaxScale); }

QTransform ImageViewerGeometry::clampPan(const QTransform &t, const QSizeF &view) {
    const qreal k = scaleOf(t);
    // At scale 2 a 1200 wide view may shift between -1200 and 0. The inner min keeps the lower
    // bound from rising above 0, which std::clamp requires.
    const qreal dx = std::clamp(t.dx(), std::min(0.0, view.width() - view.width() * k), 0.0);
    const qreal dy = std::clamp(t.dy(), std::min(0.0, view.height() - view.height() * k), 0.0);
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), dx, dy);
}

QTransform ImageViewerGeometry::zoomTo(const QTransform &current, const QSizeF &view, qreal target,
                                       std::optional<QPointF> focal) {
    if (view.isEmpty())
        return current;
    target = clampScale(target);
    // The exact comparison holds because clampScale returns kMinScale itself for lower targets.
    // Returning the identity also drops leftover pan.
    if (target == kMinScale)
        return QTransform();
    const QPointF point = focal.value_or(QPointF(view.width() / 2, view.height() / 2));
    const qreal s = scaleOf(current);
    const qreal factor = target / (s > 0 ? s : 1);
    // Move the focal point to the origin, scale, move back, after the current transformation.
    const QTransform about = QTransform::fromTranslate(-point.x(), -point.y()) * QTransform::fromScale(factor, factor) *
                             QTransform::fromTranslate(point.x(), point.y());
    return clampPan(current * about, view);
}

QString ImageViewerGeometry::percentText(qreal scale) {
    return QString::number(qRound(scale * 100)) + QLatin1Char('%');
}

QString ImageViewerGeometry::suggestedSaveName(const std::optional<QString> &name) {
    if (!name)
        return QStringLiteral("image.png");
    // lastIndexOf gives -1 when a separator is absent, so a plain name is kept from position 0.
    const qsizetype cut = std::max(name->lastIndexOf(QLatin1Char('/')), name->lastIndexOf(QLatin1Char('\\')));
    const QString last = name->mid(cut + 1);
    return last.isEmpty() ? QStringLiteral("image.png") : last;
}

QString ImageViewerGeometry::formatFileSize(qint64 bytes) {
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) {
        const double kb = bytes / 1024.0;
        // The decimal is dropped from 10240 bytes on: 10239 reads "10.0 KB", 10240 reads "10 KB".
        return QString::number(kb, 'f', bytes < 10240 ? 1 : 0) + QStringLiteral(" KB");
    }
    return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString ImageViewerGeometry::infoLine(std::optional<QSize> pixels, std::optional<qint64> bytes, int index, int count) {
    QStringList parts;
    if (pixels)
        parts << QStringLiteral("%1 × %2").arg(pixels->width()).arg(pixels->height());
    if (bytes)
        parts << formatFileSize(*bytes);
    if (count >= 2)
        parts << AppLocalizations::current().imagePosition(index + 1, count);
    return parts.join(QStringLiteral("  ·  "));
}

}  // namespace pelto
