#pragma once
// Painted elements stacked top to bottom, each with its own indent and space above. A transcript row
// is one of these: its dividers, its message and its controls. It hands pointer input to the part
// under the pointer and passes its parts' requests for painting and measuring on to its own host.

#include <memory>
#include <vector>

#include "shared/widgets/painted_element.h"

namespace pelto {

class ElementColumn : public PaintedElement, private PaintedElementHost {
public:
    ElementColumn() = default;
    ~ElementColumn() override;

    // Adds a part; `indent` narrows it from the left, `spaceAbove` separates it from the one before.
    PaintedElement *add(std::unique_ptr<PaintedElement> element, int spaceAbove = 0, int indent = 0);
    // Puts `element` in place of the part at `index` (the same place, indent and space).
    void replace(std::size_t index, std::unique_ptr<PaintedElement> element);
    std::unique_ptr<PaintedElement> take(std::size_t index);
    // A part that changed without asking for it is measured again, as if it had asked.
    void invalidate(PaintedElement &element) { elementNeedsLayout(element); }
    std::size_t count() const { return parts_.size(); }
    PaintedElement *at(std::size_t index) const { return parts_[index].element.get(); }
    // The part's top in the column's coordinates, as of the last measuring.
    int topOf(std::size_t index) const { return parts_[index].top; }
    int indentOf(std::size_t index) const { return parts_[index].indent; }
    void setBottomSpace(int space) { bottomSpace_ = space; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    void setShownSpan(int top, int bottom) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override;
    void placeWidgets(QWidget *surface, QPoint origin) override;
    QString toolTipAt(QPoint point) const override;
    QString selectedText() const override;
    void clearSelection() override;

private:
    struct Part {
        std::unique_ptr<PaintedElement> element;
        int spaceAbove = 0;
        int indent = 0;
        int top = 0;
        int height = -1;
    };

    void elementNeedsRepaint(PaintedElement &element) override;
    void elementNeedsLayout(PaintedElement &element) override;
    int partAt(QPoint point) const;
    QPoint inPart(int index, QPoint point) const;
    void placeParts();

    std::vector<Part> parts_;
    int width_ = -1;
    int height_ = 0;
    int bottomSpace_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
};

}  // namespace pelto
