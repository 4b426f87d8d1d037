#pragma once

#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <optional>

namespace pelto {

// The arithmetic of the image viewer: where the picture lies, how zoom and pan move, and the
// texts of its bar. Pure functions, so every rule can be checked on its own.
class ImageViewerGeometry {
public:
    static constexpr qreal kMinScale = 1.0;
    static constexpr qreal kMaxScale = 8.0;
    static constexpr qreal kZoomStep = 1.5;
    static constexpr qreal kDoubleClickScale = 2.5;
    static constexpr qreal kSideMargin = 72;
    static constexpr qreal kTopBottomMargin = 64;
    // Below the picture when a thumbnail strip is shown: the strip's band and a gap above it.
    static constexpr qreal kStripMargin = 72;

    // The window less 72 on the left and right and 64 at top and bottom (72 at the bottom above a
    // thumbnail strip, so the picture never touches the strip).
    static QRectF imageRect(const QSizeF &view, bool withStrip = false);
    // The picture scaled down to fit the image rectangle (never enlarged), centred in it.
    static QRectF pictureRect(const QSizeF &view, const QSize &pixels, bool withStrip = false);
    // How much the fitted picture is scaled down from its pixel size: 1 when it fits as it is.
    static qreal fitScale(const QSizeF &view, const QSize &pixels, bool withStrip = false);
    // The largest axis scale of a transformation.
    static qreal scaleOf(const QTransform &transform);
    // Bounds the pan so the zoomed view always covers the whole window.
    static QTransform clampPan(const QTransform &transform, const QSizeF &view);
    // The transformation that zooms `current` to `target` about `focal` (the view's centre when
    // absent), clamped to 1 … 8 and to the pan bounds; at 1 it is the identity.
    static QTransform zoomTo(const QTransform &current, const QSizeF &view, qreal target,
                             std::optional<QPointF> focal = std::nullopt);
    static qreal clampScale(qreal scale);
    // "150%": the scale times 100, rounded. The viewer passes the scale at which image pixels show
    // on screen, its zoom times the fit, so a large picture fitted to the window reads below 100%.
    static QString percentText(qreal scale);
    // The name the save dialog suggests: the last part after "/" or "\", else "image.png".
    static QString suggestedSaveName(const std::optional<QString> &name);
    // Byte counts for people: "812 B", "9.8 KB", "245 KB", "1.4 MB".
    static QString formatFileSize(qint64 bytes);
    // The parts that are known, joined by "  ·  ".
    static QString infoLine(std::optional<QSize> pixels, std::optional<qint64> bytes, int index, int count);
};

}  // namespace pelto
