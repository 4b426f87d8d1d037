#pragma once
// One axis of scrolling inside a painted element (code that runs on sideways, a box of output):
// how much of a longer content shows, where its thumb stands on the track beside it, and what a
// wheel step or a drag of the thumb does. The element that holds one draws its content moved back
// by `offset()` and clipped to what shows.

#include <QPointF>
#include <QRectF>
#include <Qt>
#include <optional>

class QPainter;
class QWheelEvent;

namespace pelto {

// A wheel event's motion in pixels: what a touchpad reports, else three lines of 20 pixels a notch.
QPointF wheelPixels(const QWheelEvent &event);

class PaintedScroller {
public:
    static constexpr qreal kShortestThumb = 24;

    explicit PaintedScroller(Qt::Orientation orientation) : orientation_(orientation) {}

    Qt::Orientation orientation() const { return orientation_; }
    // The shown length and the content's; the offset is kept within what they allow.
    void setExtents(qreal viewport, qreal content);
    qreal viewport() const { return viewport_; }
    qreal content() const { return content_; }
    qreal offset() const { return offset_; }
    qreal range() const { return content_ > viewport_ ? content_ - viewport_ : 0; }
    bool scrollable() const { return range() > 0; }

    // Moves to `offset`, kept within the range; true when it moved.
    bool scrollTo(qreal offset);
    // Scrolls by the wheel's motion along this axis; true when it moved. A wheel that turns mostly
    // across the axis is left to others; with Shift held an up-and-down wheel turns sideways.
    bool wheel(const QWheelEvent &event);

    // The thumb on `track`, the rectangle it runs along; empty while nothing scrolls.
    QRectF thumb(const QRectF &track) const;
    // A press on the thumb starts dragging it; true when it did.
    bool press(QPointF point, const QRectF &track);
    // Moves with the pointer while the thumb is dragged; true when it moved.
    bool drag(QPointF point, const QRectF &track);
    // Ends a drag; true when one was going on.
    bool release();
    bool dragging() const { return grip_.has_value(); }
    // The thumb in the muted text colour, stronger while dragged.
    void paintThumb(QPainter &painter, const QRectF &track) const;

private:
    qreal along(QPointF point) const { return orientation_ == Qt::Horizontal ? point.x() : point.y(); }

    Qt::Orientation orientation_;
    qreal viewport_ = 0;
    qreal content_ = 0;
    qreal offset_ = 0;
    std::optional<qreal> grip_;  // where on the thumb the pointer holds it
};

}  // namespace pelto
