/*
 * Fits one child element into a padded box with an optional height cap, and moves the child up by
 * the scroll offset. Layout stores the width and height that painting, hit tests and the scroll
 * track read, so heightForWidth has to run before they mean anything. Presses, drags and releases
 * are offered to the scroll thumb before the child, while the wheel goes to the child first.
 * Points and clips are shifted by origin() on their way to the child.
 */
#include "features/chat/ui/tool/tool_call_details.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kThumbWidth = 5;
constexpr int kThumbInset = 4;
}  // namespace

ToolCallDetails::ToolCallDetails(std::unique_ptr<PaintedElement> child, bool rule, int padX, int padY, int mostHeight)
    : child_(std::move(child)), rule_(rule), padX_(padX), padY_(padY), mostHeight_(mostHeight) {
    child_->setHost(this);
}

int ToolCallDetails::heightForWidth(int width) {
    width_ = width;
    // With width 400 and the default padding the child is laid out at 376. If it needs 500,
    // content is 516, and under a cap of 320 with a rule, shown is 319 and the box 320 high.
    const int content = child_->heightForWidth(std::max(1, width - 2 * padX_)) + 2 * padY_;
    const int shown = mostHeight_ > 0 ? std::min(content, mostHeight_ - ruleHeight()) : content;
    scroll_.setExtents(shown, content);
    // The kept offset waits for setExtents, which gives the scroller its range, and is cleared on
    // use so that later layouts don't jump back to it.
    if (kept_)
        scroll_.scrollTo(*std::exchange(kept_, std::nullopt));
    height_ = shown + ruleHeight();
    scrolled();
    return height_;
}

void ToolCallDetails::scrolled() {
    // Child coordinates start below the top padding, so with no scroll and a padding of 8 the span
    // starts at -8.
    const int top = int(scroll_.offset()) - padY_;
    child_->setShownSpan(top, top + height_ - ruleHeight());
}

QRectF ToolCallDetails::scrollTrack() const {
    return QRectF(width_ - kThumbInset - kThumbWidth, ruleHeight() + kThumbInset, kThumbWidth,
                  std::max(0, height_ - ruleHeight() - 2 * kThumbInset));
}

void ToolCallDetails::paint(QPainter &painter, const QRect &clip) {
    if (rule_)
        painter.fillRect(QRect(0, 0, width_, 1), AppTheme::current().scheme().outlineVariant);
    const QRect view(0, ruleHeight(), width_, height_ - ruleHeight());
    painter.save();
    painter.setClipRect(view, Qt::IntersectClip);
    painter.translate(origin());
    child_->paint(painter, clip.intersected(view).translated(-origin()));
    painter.restore();
    scroll_.paintThumb(painter, scrollTrack());
}

bool ToolCallDetails::mousePress(QMouseEvent &event, QPoint point) {
    if (event.button() == Qt::LeftButton && scroll_.press(point, scrollTrack())) {
        requestRepaint();
        return true;
    }
    return inView(point) && child_->mousePress(event, point - origin());
}

bool ToolCallDetails::mouseMove(QMouseEvent &event, QPoint point) {
    if (scroll_.dragging()) {
        if (scroll_.drag(point, scrollTrack())) {
            scrolled();
            requestRepaint();
        }
        return true;
    }
    // A selection dragged past the box's edge still reaches the child.
    return child_->mouseMove(event, point - origin());
}

bool ToolCallDetails::mouseRelease(QMouseEvent &event, QPoint point) {
    if (scroll_.release()) {
        requestRepaint();
        return true;
    }
    // There is no inView test here, so a selection drag that ends outside the box still gets its
    // release.
    return child_->mouseRelease(event, point - origin());
}

bool ToolCallDetails::wheel(QWheelEvent &event, QPoint point) {
    // The content first (a diff's lines sideways), then the box itself.
    if (inView(point) && child_->wheel(event, point - origin()))
        return true;
    if (!scroll_.wheel(event))
        return false;
    scrolled();
    requestRepaint();
    return true;
}

}  // namespace pelto
