#pragma once
// A box under a card's header for what a call printed: a rule on top, then its content inset.

#include <memory>

#include "shared/widgets/painted_element.h"

namespace pelto {

class ToolCallDetails : public PaintedElement, private PaintedElementHost {
public:
    // `rule`: draw the line on top (a box directly under the header has one).
    ToolCallDetails(std::unique_ptr<PaintedElement> child, bool rule = true, int padX = 12, int padY = 8);

    PaintedElement &child() const { return *child_; }
    // Gives the child up; the box is only good for destroying after this.
    std::unique_ptr<PaintedElement> takeChild() {
        child_->setHost(nullptr);
        return std::move(child_);
    }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { child_->unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return child_->mousePress(event, point - origin()); }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return child_->mouseMove(event, point - origin()); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override {
        return child_->mouseRelease(event, point - origin());
    }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override {
        return child_->mouseDoubleClick(event, point - origin());
    }
    void mouseLeave() override { child_->mouseLeave(); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return child_->cursorAt(point - origin()); }
    QString toolTipAt(QPoint point) const override { return child_->toolTipAt(point - origin()); }
    std::optional<TextAtPoint> textAt(QPoint point) override { return textAtPart(*child_, point, origin()); }
    QString selectedText() const override { return child_->selectedText(); }
    void clearSelection() override { child_->clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    QPoint origin() const { return {padX_, padY_ + (rule_ ? 1 : 0)}; }

    std::unique_ptr<PaintedElement> child_;
    bool rule_;
    int padX_;
    int padY_;
    int width_ = -1;
};

}  // namespace pelto
