#pragma once
// The transcript's views of background agents. `AgentReportsView` lists the reports of agents that
// have ended, above the user message that hands them to the model: one line each saying how the
// agent ended, which opens to the report itself. `BackgroundApprovalCard` is the row shown while a
// background agent waits for the user to approve one of its calls: it names the agent and shows the
// waiting call's card with its answers.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "agent/runtime/background_agent.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/element_column.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "shared/models/agent_report.h"

namespace pelto {

class AgentReportRow : public PaintedElement, private PaintedElementHost {
public:
    explicit AgentReportRow(AgentReport report);

    const AgentReport &report() const { return report_; }
    QString statusText() const;
    QColor statusColor() const;
    bool expanded() const { return expanded_; }
    void toggle();

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override {
        return expanded_ && prompt_ && box_.contains(point) ? textAtPart(*prompt_, point, promptOrigin())
                                                            : std::nullopt;
    }
    QString selectedText() const override { return prompt_ ? prompt_->selectedText() : QString(); }
    void clearSelection() override {
        if (prompt_)
            prompt_->clearSelection();
    }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    QPoint promptOrigin() const { return box_.topLeft() + QPoint(12, 12); }

    AgentReport report_;
    bool expanded_ = false;
    std::unique_ptr<TextBlockElement> prompt_;  // made when first opened
    QRect line_;
    QRect box_;
    int width_ = -1;
    int height_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
};

class AgentReportsView : public ElementColumn {
public:
    explicit AgentReportsView(const std::vector<AgentReport> &reports);

    // Keeps the rows (and whether each is open) when the reports are the same.
    void update(const std::vector<AgentReport> &reports);
    std::vector<AgentReportRow *> rows() const;
};

class BackgroundApprovalCard : public PaintedElement, private PaintedElementHost {
public:
    BackgroundApprovalCard(const runtime::BackgroundAgent &agent, std::function<void(ToolAnswer)> answer,
                           std::optional<QString> toolFolder, std::shared_ptr<ToolApproval> approval = nullptr);

    // Null while the agent has no live call waiting.
    const ToolCallView *card() const { return card_.get(); }
    QString headerText() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;
    QString selectedText() const override;
    void clearSelection() override;

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    QPoint cardOrigin() const { return {0, cardTop_}; }

    QString description_;
    std::shared_ptr<const ToolCall> subCall_;  // kept alive for the card that reads it
    std::unique_ptr<TextBlockElement> header_;
    std::unique_ptr<ToolCallView> card_;
    int width_ = -1;
    int height_ = 0;
    int cardTop_ = 0;
};

}  // namespace pelto
