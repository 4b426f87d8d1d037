#pragma once
// The part of a waiting call's card that asks: the risk pill with its undo note, the question in
// words, and the answer buttons, wrapped and aligned to the end of the line.

#include <functional>
#include <memory>
#include <vector>

#include "features/chat/ui/message/tool_risk_tag.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "features/chat/ui/transcript/painted_button.h"
#include "features/chat/ui/transcript/text_block_element.h"

namespace pelto {

class ToolApprovalBlock : public PaintedElement {
public:
    ToolApprovalBlock(ToolRiskPill pill, const QString &question, const std::vector<ToolAnswerButton> &buttons,
                      std::function<void(ToolAnswer)> onAnswer);

    const QString &question() const { return question_->text(); }
    const std::vector<PaintedButton> &buttons() const { return buttons_; }
    const ToolRiskPill &pill() const { return pill_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;

private:
    ToolRiskPill pill_;
    std::unique_ptr<TextBlockElement> question_;
    std::vector<PaintedButton> buttons_;
    int width_ = -1;
    int height_ = 0;
    int questionTop_ = 0;
};

}  // namespace pelto
