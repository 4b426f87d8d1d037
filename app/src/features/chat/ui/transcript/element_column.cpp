/*
 * Stacks painted elements and acts as their host. Heights are cached per part, and -1 marks one
 * that must be measured; `heightForWidth` measures those and sets the tops that painting and hit
 * testing rely on. Points, clips and spans are shifted into a part's own coordinates before they
 * are handed on. Pointer state is kept as indices into the part list, so removing a part has to
 * reset it.
 */
#include "features/chat/ui/transcript/element_column.h"

#include <QMouseEvent>
#include <QPainter>

namespace pelto {

ElementColumn::~ElementColumn() = default;

// The column owns the element; the returned pointer is valid until the part is replaced, or until
// whoever takes it destroys it.
PaintedElement *ElementColumn::add(std::unique_ptr<PaintedElement> element, int spaceAbove, int indent) {
    element->setHost(this);
    parts_.push_back({std::move(element), spaceAbove, indent});
    requestLayout();
    return parts_.back().element.get();
}

void ElementColumn::replace(std::size_t index, std::unique_ptr<PaintedElement> element) {
    Part &part = parts_[index];
    if (part.element.get() != element.get()) {
        element->setHost(this);
        part.element = std::move(element);
    }
    // The old height belonged to the previous element. The index stays the same, so hover and
    // press state carry over to the new one.
    part.height = -1;
    requestLayout();
}

std::unique_ptr<PaintedElement> ElementColumn::take(std::size_t index) {
    std::unique_ptr<PaintedElement> element = std::move(parts_[index].element);
    // Detaches the element first, so its later requests no longer reach this column.
    element->setHost(nullptr);
    parts_.erase(parts_.begin() + std::ptrdiff_t(index));
    // Parts after the removed one move down an index, so a stored index could point at a different
    // part.
    hovered_ = pressed_ = -1;
    requestLayout();
    return element;
}

// Heights of 20 and 30 with spaces above of 0 and 8 give tops of 0 and 28; a bottom space of 4
// makes the column 62 high. Parts with a known height are not measured again, and an indent wider
// than the column still leaves a width of 1.
void ElementColumn::placeParts() {
    int top = 0;
    for (Part &part : parts_) {
        top += part.spaceAbove;
        part.top = top;
        if (part.height < 0)
            part.height = part.element->heightForWidth(std::max(1, width_ - part.indent));
        top += part.height;
    }
    height_ = top + bottomSpace_;
}

int ElementColumn::heightForWidth(int width) {
    // A new width makes all cached heights stale; at the same width just the marked parts are
    // measured.
    if (width != width_) {
        width_ = width;
        for (Part &part : parts_)
            part.height = -1;
    }
    placeParts();
    return height_;
}

void ElementColumn::paint(QPainter &painter, const QRect &clip) {
    for (Part &part : parts_) {
        const QRect rect(part.indent, part.top, width_ - part.indent, part.height);
        if (part.height <= 0 || !rect.intersects(clip))
            continue;
        painter.save();
        painter.translate(rect.topLeft());
        // The clip is moved into the part's coordinates and cut to its size. For a part at top 28
        // and 30 high, a clip from 40 to 60 becomes 12 to 30.
        part.element->paint(painter, clip.translated(-rect.topLeft()).intersected(QRect(QPoint(), rect.size())));
        painter.restore();
    }
}

void ElementColumn::placeWidgets(QWidget *surface, QPoint origin) {
    for (Part &part : parts_)
        part.element->placeWidgets(surface, origin + QPoint(part.indent, part.top));
}

void ElementColumn::setShownSpan(int top, int bottom) {
    // The span may lie partly or wholly outside a part: 0 to 100 reaches a part at top 28 as -28
    // to 72.
    for (Part &part : parts_)
        part.element->setShownSpan(top - part.top, bottom - part.top);
}

void ElementColumn::unloadHeavyPart() {
    for (Part &part : parts_)
        part.element->unloadHeavyPart();
}

// Space above a part, its indent and the bottom space belong to no part and give -1. The lower
// edge is exclusive, so two touching parts never both match.
int ElementColumn::partAt(QPoint point) const {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const Part &part = parts_[i];
        if (point.y() >= part.top && point.y() < part.top + part.height && point.x() >= part.indent)
            return int(i);
    }
    return -1;
}

QPoint ElementColumn::inPart(int index, QPoint point) const {
    const Part &part = parts_[std::size_t(index)];
    return point - QPoint(part.indent, part.top);
}

bool ElementColumn::mousePress(QMouseEvent &event, QPoint point) {
    // Stored even if the part declines the press, so the moves and the release that follow still
    // go to it.
    pressed_ = partAt(point);
    const bool taken = pressed_ >= 0 && at(std::size_t(pressed_))->mousePress(event, inPart(pressed_, point));
    // One selection at a time: a press taken by one part ends what the others had selected, so a
    // copy takes only what the user chose last.
    if (taken && event.button() == Qt::LeftButton)
        for (std::size_t i = 0; i < parts_.size(); ++i)
            if (int(i) != pressed_)
                parts_[i].element->clearSelection();
    return taken;
}

bool ElementColumn::mouseMove(QMouseEvent &event, QPoint point) {
    // A drag that started in a part stays with it, so a selection can run past its edge.
    if (pressed_ >= 0 && pressed_ < int(parts_.size()))
        return at(std::size_t(pressed_))->mouseMove(event, inPart(pressed_, point));
    const int under = partAt(point);
    // The old part hears that the pointer left before the new one gets the move. During a drag
    // `hovered_` stays as it was and catches up on the first move after the release.
    if (under != hovered_ && hovered_ >= 0 && hovered_ < int(parts_.size()))
        at(std::size_t(hovered_))->mouseLeave();
    hovered_ = under;
    return under >= 0 && at(std::size_t(under))->mouseMove(event, inPart(under, point));
}

bool ElementColumn::mouseRelease(QMouseEvent &event, QPoint point) {
    // Cleared before the part's handler runs, and also when the part declines the release.
    const int pressed = std::exchange(pressed_, -1);
    return pressed >= 0 && pressed < int(parts_.size()) &&
           at(std::size_t(pressed))->mouseRelease(event, inPart(pressed, point));
}

bool ElementColumn::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    const int under = partAt(point);
    return under >= 0 && at(std::size_t(under))->mouseDoubleClick(event, inPart(under, point));
}

bool ElementColumn::wheel(QWheelEvent &event, QPoint point) {
    const int under = partAt(point);
    return under >= 0 && at(std::size_t(under))->wheel(event, inPart(under, point));
}

void ElementColumn::mouseLeave() {
    if (hovered_ >= 0 && hovered_ < int(parts_.size()))
        at(std::size_t(hovered_))->mouseLeave();
    hovered_ = -1;
}

std::optional<Qt::CursorShape> ElementColumn::cursorAt(QPoint point) const {
    const int under = partAt(point);
    return under >= 0 ? at(std::size_t(under))->cursorAt(inPart(under, point)) : std::nullopt;
}

std::optional<TextAtPoint> ElementColumn::textAt(QPoint point) {
    const int under = partAt(point);
    if (under < 0)
        return std::nullopt;
    const Part &part = parts_[std::size_t(under)];
    // Passes the point in the column's coordinates together with the part's origin, unlike the
    // other calls, which shift the point first.
    return textAtPart(*part.element, point, QPoint(part.indent, part.top));
}

QString ElementColumn::toolTipAt(QPoint point) const {
    const int under = partAt(point);
    return under >= 0 ? at(std::size_t(under))->toolTipAt(inPart(under, point)) : QString();
}

QString ElementColumn::selectedText() const {
    QStringList texts;
    // Parts without a selection are skipped, so they add no blank lines to the copied text.
    for (const Part &part : parts_)
        if (QString text = part.element->selectedText(); !text.isEmpty())
            texts.append(text);
    return texts.join(u'\n');
}

void ElementColumn::clearSelection() {
    for (Part &part : parts_)
        part.element->clearSelection();
}

void ElementColumn::elementNeedsRepaint(PaintedElement &) { requestRepaint(); }

// Marks just the asking part, so its siblings keep their heights. Nothing is measured here; that
// waits until the host calls `heightForWidth` again.
void ElementColumn::elementNeedsLayout(PaintedElement &element) {
    for (Part &part : parts_)
        if (part.element.get() == &element)
            part.height = -1;
    requestLayout();
}

}  // namespace pelto
