#pragma once
// A box under a card's header for what a call printed or changed: a rule on top, then its content
// inset. A box of output is at most 320 pixels high and a diff's at most 360; what is longer scrolls
// inside the box, by the wheel or by the thumb at its right edge, and the chat scrolls on once the
// box is at its end.

#include <memory>

#include "shared/widgets/painted_element.h"
#include "shared/widgets/painted_scroller.h"

namespace pelto {

class ToolCallDetails : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kMostHeight = 320;
    static constexpr int kMostDiffHeight = 360;

    // `rule`: draw the line on top (a box directly under the header has one). `mostHeight`: the
    // box's greatest height, rule included; 0 lets it grow with its content (a nested card).
    ToolCallDetails(std::unique_ptr<PaintedElement> child, bool rule = true, int padX = 12, int padY = 8,
                    int mostHeight = kMostHeight);

    PaintedElement &child() const { return *child_; }
    // Gives the child up; the box is only good for destroying after this.
    std::unique_ptr<PaintedElement> takeChild() {
        child_->setHost(nullptr);
        return std::move(child_);
    }
    const PaintedScroller &scroller() const { return scroll_; }
    // Scrolls to `offset` once the box is laid out: a box made again for the same content keeps
    // where the user left it.
    void keepScroll(qreal offset) { kept_ = offset; }
    // Where the thumb runs, in the box's coordinates.
    QRectF scrollTrack() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { child_->unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override {
        return inView(point) && child_->mouseDoubleClick(event, point - origin());
    }
    void mouseLeave() override { child_->mouseLeave(); }
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override {
        if (scroll_.scrollable() && scrollTrack().adjusted(-2, 0, 2, 0).contains(point))
            return std::nullopt;  // the thumb's own arrow, not the text's beam under it
        return inView(point) ? child_->cursorAt(point - origin()) : std::nullopt;
    }
    QString toolTipAt(QPoint point) const override {
        return inView(point) ? child_->toolTipAt(point - origin()) : QString();
    }
    std::optional<TextAtPoint> textAt(QPoint point) override {
        return inView(point) ? textAtPart(*child_, point, origin()) : std::nullopt;
    }
    QString selectedText() const override { return child_->selectedText(); }
    void clearSelection() override { child_->clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    int ruleHeight() const { return rule_ ? 1 : 0; }
    // The child's top-left corner in the box, moved up by the scroll.
    QPoint origin() const { return {padX_, padY_ + ruleHeight() - int(scroll_.offset())}; }
    bool inView(QPoint point) const { return point.y() >= ruleHeight() && point.y() < height_; }
    // Tells the child which of its rows the box shows, after a layout or a scroll.
    void scrolled();

    std::unique_ptr<PaintedElement> child_;
    bool rule_;
    int padX_;
    int padY_;
    int mostHeight_;
    int width_ = -1;
    int height_ = 0;
    PaintedScroller scroll_{Qt::Vertical};
    std::optional<qreal> kept_;
};

}  // namespace pelto
