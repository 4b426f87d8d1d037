/*
 * Keeps the scroll state of a painted area that is not a scroll widget: an offset held between 0
 * and range(), and the grip of a thumb being dragged. The owner sets the extents, then feeds in
 * wheel and pointer input and paints the thumb, passing the same track to press(), drag() and
 * paintThumb(). Wheel and drag motion both end in scrollTo().
 */
#include "shared/widgets/painted_scroller.h"

#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr qreal kPixelsPerNotch = 3 * 20;
}  // namespace

// Prefers exact pixel deltas, as touchpads give. Otherwise 120 angle units make one notch of 60
// pixels, so a delta of 240 gives 120.
QPointF wheelPixels(const QWheelEvent &event) {
    const QPoint pixels = event.pixelDelta();
    if (!pixels.isNull())
        return pixels;
    return QPointF(event.angleDelta()) / 120.0 * kPixelsPerNotch;
}

void PaintedScroller::setExtents(qreal viewport, qreal content) {
    viewport_ = std::max<qreal>(0, viewport);
    content_ = std::max<qreal>(0, content);
    // Content that shrank may leave the old offset past the end, so it is clamped again.
    offset_ = std::clamp<qreal>(offset_, 0, range());
}

// True only when the offset really moved. At an end the clamped value equals the current one, so
// wheel() answers false and the caller can let an outer area scroll.
bool PaintedScroller::scrollTo(qreal offset) {
    const qreal kept = std::clamp<qreal>(offset, 0, range());
    if (kept == offset_)
        return false;
    offset_ = kept;
    return true;
}

bool PaintedScroller::wheel(const QWheelEvent &event) {
    const QPointF motion = wheelPixels(event);
    const bool shifted = event.modifiers() & Qt::ShiftModifier;
    qreal step = 0;
    if (orientation_ == Qt::Horizontal) {
        // Shift turns a plain vertical wheel sideways; otherwise sideways motion must outweigh the
        // vertical. An exact diagonal moves only a vertical scroller.
        if (shifted && motion.x() == 0)
            step = motion.y();
        else if (std::abs(motion.x()) > std::abs(motion.y()))
            step = motion.x();
    } else if (!shifted && std::abs(motion.y()) >= std::abs(motion.x())) {
        step = motion.y();
    }
    // Turned away from the reader (up, left) the content comes back towards its start.
    return step != 0 && scrollTo(offset_ - step);
}

QRectF PaintedScroller::thumb(const QRectF &track) const {
    // range() is a divisor below, so scrollable() has to be false whenever it is 0.
    if (!scrollable() || content_ <= 0)
        return {};
    const bool across = orientation_ == Qt::Horizontal;
    const qreal length = across ? track.width() : track.height();
    const qreal thumb = std::min(length, std::max(kShortestThumb, length * viewport_ / content_));
    // Spreads the offset over the free track, so even a thumb widened to kShortestThumb ends
    // flush. With a track of 200, a thumb of 50, range() 600 and offset 300, start is 75.
    const qreal start = (length - thumb) * offset_ / range();
    return across ? QRectF(track.left() + start, track.top(), thumb, track.height())
                  : QRectF(track.left(), track.top() + start, track.width(), thumb);
}

bool PaintedScroller::press(QPointF point, const QRectF &track) {
    const QRectF shown = thumb(track);
    // A thin thumb is hard to hit: the whole track's breadth around it counts.
    const QRectF target = orientation_ == Qt::Horizontal ? shown.adjusted(0, -4, 0, 4) : shown.adjusted(-4, 0, 4, 0);
    if (shown.isEmpty() || !target.contains(point))
        return false;
    // Where in the thumb it was caught, so drag() keeps that point under the pointer instead of
    // jumping.
    grip_ = along(point) - along(shown.topLeft());
    return true;
}

bool PaintedScroller::drag(QPointF point, const QRectF &track) {
    if (!grip_)
        return false;
    const QRectF shown = thumb(track);
    const bool across = orientation_ == Qt::Horizontal;
    const qreal travel = (across ? track.width() - shown.width() : track.height() - shown.height());
    if (travel <= 0)
        return false;
    const qreal start = along(point) - *grip_ - along(track.topLeft());
    // The inverse of thumb(): a start of 75 over a travel of 150 with range() 600 gives offset
    // 300. Past the track's ends scrollTo() clamps, and the result is false although the drag goes
    // on.
    return scrollTo(start * range() / travel);
}

// Ends the drag and tells whether there was one.
bool PaintedScroller::release() { return std::exchange(grip_, std::nullopt).has_value(); }

void PaintedScroller::paintThumb(QPainter &painter, const QRectF &track) const {
    const QRectF shown = thumb(track);
    if (shown.isEmpty())
        return;
    const qreal breadth = orientation_ == Qt::Horizontal ? shown.height() : shown.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(AppTheme::current().scheme().onSurfaceVariant, dragging() ? 0.6 : 0.35));
    painter.drawRoundedRect(shown, breadth / 2, breadth / 2);
    painter.restore();
}

}  // namespace pelto
