#pragma once
// The header line of a tool call's card: icon, title, the diff's counts and layout switch, the
// status and, for a card that opens, a chevron. The whole line opens and closes the card.

#include <functional>
#include <memory>
#include <optional>

#include "features/chat/ui/tool/tool_call_outcome.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "features/git/diff_colors.h"
#include "features/git/git_view_layouts.h"

namespace pelto {

// The small busy mark of a running call or run: an open ring of `rect`'s size.
void paintToolSpinner(QPainter &painter, const QRectF &rect, const QColor &color);

struct ToolCallHeaderInputs {
    char16_t icon = 0;
    QString title;
    ToolCallStatusMark status;
    bool wrapTitle = false;
    std::optional<DiffCountsBadge> counts;
    // Shown with a switch between the diff layouts when set.
    std::function<void()> toggleDiffLayout;
    DiffLayout diffLayout = DiffLayout::unified;
    std::optional<bool> expanded;  // none: the card does not open
    std::function<void()> onTap;
};

class ToolCallHeader : public PaintedElement {
public:
    explicit ToolCallHeader(ToolCallHeaderInputs inputs);

    const ToolCallHeaderInputs &inputs() const { return inputs_; }
    const TextBlockElement &title() const { return *title_; }
    const PaintedButton &layoutButton() const { return layoutButton_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    int statusWidth() const;

    ToolCallHeaderInputs inputs_;
    std::unique_ptr<TextBlockElement> title_;
    PaintedButton layoutButton_;
    int width_ = -1;
    int height_ = 0;
    int titleWidth_ = 0;
    bool pressed_ = false;
};

}  // namespace pelto
