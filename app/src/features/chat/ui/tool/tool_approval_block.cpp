/*
 * Lays out the asking part of a card and turns a click on a button into an answer. The constructor
 * makes the buttons, and heightForWidth then places them and the question. Painting and the mouse
 * handlers rely on those stored positions, so the block must be measured first. A point is offered
 * to the buttons before the question, which gets it in its own coordinates.
 */
#include "features/chat/ui/tool/tool_approval_block.h"

#include <QPainter>

#include "features/chat/ui/tool/tool_call_titles.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kApprovalPad = 12;
constexpr int kApprovalQuestionGap = 6;
constexpr int kApprovalButtonsGap = 4;
// Added to the width of a filled button only, on top of its natural size.
constexpr int kApprovalFilledExtra = 20;

}  // namespace

ToolApprovalBlock::ToolApprovalBlock(ToolRiskPill pill, const QString &question,
                                     const std::vector<ToolAnswerButton> &buttons,
                                     std::function<void(ToolAnswer)> onAnswer)
    : pill_(pill) {
    // The buttons' fonts and colours are read here once, when the block is built.
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    question_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{theme.text(TextRole::bodySmall).font, scheme.onSurfaceVariant, 1.4, 0, true}, question);
    for (const ToolAnswerButton &button : buttons) {
        PaintedButton painted;
        painted.label = button.rule.isEmpty() ? button.label : button.label + u' ' + button.rule;
        painted.toolTip = button.toolTip;
        painted.font = theme.text(TextRole::labelLarge).font;
        // The approving button is filled as the approval bar's is, so the two read as one answer.
        painted.color = button.filled ? scheme.onPrimary : scheme.primary;
        if (button.filled)
            painted.fill = scheme.primary;
        // Copied out of the loop's button, so the action stays valid after the caller's vector is
        // gone.
        const ToolAnswer answer = button.answer;
        painted.action = [onAnswer, answer] {
            if (onAnswer)
                onAnswer(answer);
        };
        buttons_.push_back(std::move(painted));
    }
}

int ToolApprovalBlock::heightForWidth(int width) {
    // The content is fixed after construction, so the width alone decides the layout. The initial
    // -1 makes the first call compute it.
    if (width == width_)
        return height_;
    width_ = width;
    // Kept at 1 or more, as a width under twice the padding would go negative.
    const int inner = std::max(1, width - 2 * kApprovalPad);
    int top = kApprovalPad;
    top += pill_.sizeFor(inner).height() + kApprovalQuestionGap;
    questionTop_ = top;
    top += question_->heightForWidth(inner) + kApprovalButtonsGap;
    // Buttons flow from the end of the line; a line that is full starts the next one.
    std::vector<std::vector<std::size_t>> lines(1);
    int used = 0;
    // No button is wider than the inner width, so each fits on a line of its own.
    const auto widthOf = [&](const PaintedButton &button) {
        return std::min(inner, button.naturalSize().width() + (button.fill.isValid() ? kApprovalFilledExtra : 0));
    };
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const int w = widthOf(buttons_[i]);
        // With 200 inside and buttons of 90, 80 and 60, the first two take 90 + 4 + 80 = 174; the
        // third would need 238 and starts a new line. The test for an empty line keeps a
        // full-width first button from leaving a blank line above it.
        if (!lines.back().empty() && used + kApprovalButtonsGap + w > inner) {
            lines.emplace_back();
            used = 0;
        }
        used += (lines.back().empty() ? 0 : kApprovalButtonsGap) + w;
        lines.back().push_back(i);
    }
    // Second pass: a line's width must be known in full before its first button can be placed from
    // the end.
    for (const std::vector<std::size_t> &line : lines) {
        int lineWidth = 0;
        int lineHeight = 0;
        for (std::size_t i : line) {
            lineWidth += widthOf(buttons_[i]) + (lineWidth ? kApprovalButtonsGap : 0);
            lineHeight = std::max(lineHeight, buttons_[i].naturalSize().height());
        }
        int left = kApprovalPad + inner - lineWidth;
        for (std::size_t i : line) {
            const int w = widthOf(buttons_[i]);
            // Buttons on one line share the height of the tallest.
            buttons_[i].setRect(QRect(left, top, w, lineHeight));
            left += w + kApprovalButtonsGap;
        }
        top += lineHeight + kApprovalButtonsGap;
    }
    // Takes back the gap added after the last line. With no buttons the single empty line adds 0 +
    // 4, and the 4 is removed here.
    height_ = top - kApprovalButtonsGap + kApprovalPad;
    return height_;
}

void ToolApprovalBlock::paint(QPainter &painter, const QRect &clip) {
    painter.save();
    painter.translate(kApprovalPad, kApprovalPad);
    pill_.paint(painter, width_ - 2 * kApprovalPad);
    painter.restore();
    painter.save();
    painter.translate(kApprovalPad, questionTop_);
    // The clip is moved the opposite way to the painter, so that it covers the same area in the
    // question's coordinates.
    question_->paint(painter, clip.translated(-kApprovalPad, -questionTop_));
    painter.restore();
    for (const PaintedButton &button : buttons_)
        button.paint(painter);
}

bool ToolApprovalBlock::mousePress(QMouseEvent &event, QPoint point) {
    // A press that a button takes does not reach the question.
    for (PaintedButton &button : buttons_)
        if (button.press(point)) {
            requestRepaint();
            return true;
        }
    return question_->mousePress(event, point - QPoint(kApprovalPad, questionTop_));
}

bool ToolApprovalBlock::mouseMove(QMouseEvent &event, QPoint point) {
    bool changed = false;
    // The call stands before the "||" so that each button hears of the move. The other way round,
    // the first change would cut the rest short, and a button the pointer has left could stay
    // highlighted.
    for (PaintedButton &button : buttons_)
        changed = button.hover(point) || changed;
    if (changed)
        requestRepaint();
    return question_->mouseMove(event, point - QPoint(kApprovalPad, questionTop_));
}

bool ToolApprovalBlock::mouseRelease(QMouseEvent &event, QPoint point) {
    for (PaintedButton &button : buttons_)
        if (button.release(point))
            return true;
    return question_->mouseRelease(event, point - QPoint(kApprovalPad, questionTop_));
}

void ToolApprovalBlock::mouseLeave() {
    bool changed = false;
    // Same order as in mouseMove, so each button is told.
    for (PaintedButton &button : buttons_)
        changed = button.leave() || changed;
    if (changed)
        requestRepaint();
}

std::optional<Qt::CursorShape> ToolApprovalBlock::cursorAt(QPoint point) const {
    for (const PaintedButton &button : buttons_)
        if (button.contains(point))
            return Qt::PointingHandCursor;
    return question_->cursorAt(point - QPoint(kApprovalPad, questionTop_));
}

// Only the buttons have tool tips; elsewhere the text is empty.
QString ToolApprovalBlock::toolTipAt(QPoint point) const {
    for (const PaintedButton &button : buttons_)
        if (button.contains(point))
            return button.toolTip;
    return {};
}

}  // namespace pelto
