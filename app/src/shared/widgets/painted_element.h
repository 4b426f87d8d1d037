#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <Qt>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

namespace pelto {

class PaintedElement;

// The paragraph of text under a point, for whatever reads the words under the pointer (paths that
// open with a Ctrl-click). `boxes` gives where characters [start, end) of the paragraph stand, in
// the coordinates of the element that was asked; it reads the element's current layout, so call it
// at once, before the element changes.
struct TextAtPoint {
    QString text;
    qsizetype offset = 0;  // the character under the point, 0 to the text's length
    std::function<std::vector<QRectF>(qsizetype start, qsizetype end)> boxes;

    // The same paragraph seen from a container that places the element at `origin`.
    TextAtPoint movedBy(QPointF origin) && {
        if (boxes && !origin.isNull())
            boxes = [inner = std::move(boxes), origin](qsizetype start, qsizetype end) {
                std::vector<QRectF> found = inner(start, end);
                for (QRectF &box : found)
                    box.translate(origin);
                return found;
            };
        return std::move(*this);
    }
};

// Where a painted element lives: a virtualised list row, a card. The element tells its host when
// it needs painting again (a highlighted code block arrived) or measuring again (an image loaded),
// so only that row is laid out anew.
class PaintedElementHost {
public:
    virtual void elementNeedsRepaint(PaintedElement &element) = 0;
    virtual void elementNeedsLayout(PaintedElement &element) = 0;

protected:
    ~PaintedElementHost() = default;
};

// A part of a long list drawn with QPainter instead of a widget per item, so a chat of any length
// costs only what is on screen. The element caches its layout per width; the host asks for a
// height once per width change and paints only the rows that meet the clip. Coordinates given to
// the element are relative to its own top-left corner.
class PaintedElement {
public:
    virtual ~PaintedElement() = default;

    void setHost(PaintedElementHost *host) { host_ = host; }
    PaintedElementHost *host() const { return host_; }

    // Lays out for the width when it differs from the last one, and answers the height.
    virtual int heightForWidth(int width) = 0;
    // Paints at the painter's origin; `clip` is the part that needs painting, in element coordinates.
    virtual void paint(QPainter &painter, const QRect &clip) = 0;
    // Drops what can be made again (images, shaped text) while the element is far off screen.
    virtual void unloadHeavyPart() {}

    // Pointer input in element coordinates; true when the element used it.
    virtual bool mousePress(QMouseEvent &, QPoint) { return false; }
    virtual bool mouseMove(QMouseEvent &, QPoint) { return false; }
    virtual bool mouseRelease(QMouseEvent &, QPoint) { return false; }
    virtual bool mouseDoubleClick(QMouseEvent &, QPoint) { return false; }
    virtual void mouseLeave() {}
    // A wheel turned over a point; true when the element scrolled a part of its own with it (code
    // sideways, a box of output). A part already at its end that way answers false, so the list
    // around it scrolls on and the chat never sticks under the pointer.
    virtual bool wheel(QWheelEvent &, QPoint) { return false; }
    // The pointer shape over a point (a hand over a link, a beam over text), or the host's own.
    virtual std::optional<Qt::CursorShape> cursorAt(QPoint) const { return std::nullopt; }
    // The tooltip over a point, or nothing.
    virtual QString toolTipAt(QPoint) const { return {}; }
    // The paragraph of plain text under a point, or none where the element draws no text. An element
    // that gave up its layout off screen may lay it out again to answer.
    virtual std::optional<TextAtPoint> textAt(QPoint) { return std::nullopt; }

    // Places the few real widgets an element may show for a while (the text field of a message being
    // edited) over it: `surface` is the widget it is painted on, `origin` its top-left corner there.
    // The host calls it after every layout and scroll; an element that has none ignores it.
    virtual void placeWidgets(QWidget *, QPoint) {}

    // The rows of the element that show, in its own coordinates, when what holds it shows only a
    // part of it (a box that scrolls); a control kept at its bottom edge stays inside them.
    virtual void setShownSpan(int /*top*/, int /*bottom*/) {}

    // The selected text, as copied; empty when nothing is selected.
    virtual QString selectedText() const { return {}; }
    virtual void clearSelection() {}

protected:
    void requestRepaint() {
        if (host_)
            host_->elementNeedsRepaint(*this);
    }
    void requestLayout() {
        if (host_)
            host_->elementNeedsLayout(*this);
    }

private:
    PaintedElementHost *host_ = nullptr;
};

// A container's answer for one of its parts, placed at `origin` in the container.
inline std::optional<TextAtPoint> textAtPart(PaintedElement &part, QPoint point, QPoint origin) {
    std::optional<TextAtPoint> found = part.textAt(point - origin);
    if (found)
        return std::move(*found).movedBy(origin);
    return found;
}

}  // namespace pelto
