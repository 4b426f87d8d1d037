#pragma once
// One message row of the transcript: the dividers above the message (day, model, summary), the
// branch switcher, and the message itself. Until the message views of their own arrive, a user
// message is its text in a bubble and a reply is its reasoning, text, one line per tool call, the
// activity line while it runs and a copy button. A row is updated in place, so a streamed token
// lays out only the reply's changed paragraph and the activity line keeps counting.

#include <QDateTime>
#include <functional>
#include <memory>

#include "features/chat/tool_approval.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "features/chat/ui/transcript/activity_mark.h"
#include "features/chat/ui/transcript/element_column.h"
#include "features/chat/ui/transcript/transcript_rows.h"
#include "features/git/git_view_layouts.h"

namespace pelto {

class CopyButtonElement;
class ReasoningView;
class ToolCallView;
class ToolCallImages;
struct ToolCallViewInputs;
class TypingIndicator;

struct MessageRowModel {
    const ChatMessage *message = nullptr;
    MessageRowInputs inputs;
    std::optional<QDateTime> day;
    std::optional<QString> modelLabel;  // the switched-to model's label, when the model changed

    // Whether the two draw the same parts; actions that only change what a press does don't count.
    bool looksLike(const MessageRowModel &other) const;
};

struct MessageRowActions {
    std::function<void(qint64 branch)> switchBranch;  // unset while the chat runs
    std::function<void(const ContextSummary &)> openSummary;
    // For the tool calls' cards: the chat's waiting question (read while the row may approve), the
    // folder a command runs in and the one titles show paths relative to, the diff layout, and
    // what an answer or a switch of the layout does.
    std::shared_ptr<ToolApproval> approval;
    std::optional<QString> projectFolder;
    std::optional<QString> titleFolder;
    DiffLayout diffLayout = DiffLayout::unified;
    std::function<void(ToolAnswer)> answerToolCall;
    std::function<void(DiffLayout)> setDiffLayout;
    // For the planning cards, given to them only on the chat's idle last message.
    std::function<void()> approvePlan;
    std::function<void(const QString &answers)> answerQuestions;
};

// What the activity line says for a running reply, from the reply and the chat's retry mark.
struct ActivityLine {
    QString label;
    QString detail;
    AgentActivity activity = AgentActivity::thinking;
};
ActivityLine activityLineFor(const ChatMessage &reply, const MessageRowInputs &inputs);

class MessageRow : public PaintedElement, private PaintedElementHost {
public:
    MessageRow(const MessageRowModel &model, MessageRowActions actions);
    ~MessageRow() override;

    void update(const MessageRowModel &model, MessageRowActions actions);
    void setReduceMotion(bool reduce);
    // Shows the tool calls' diffs in the layout without building the row again.
    void setDiffLayout(DiffLayout layout);
    // What the row was last built from; the transcript builds it again only when this changes.
    const MessageRowDependencies &dependencies() const { return dependencies_; }
    void setDependencies(MessageRowDependencies dependencies) { dependencies_ = std::move(dependencies); }

    const ElementColumn &column() const { return column_; }
    // The parts tests and the host reach for; null when the row has none.
    PaintedElement *replyText() const { return replyText_; }
    TypingIndicator *indicator() const { return indicator_; }
    CopyButtonElement *copyButton() const { return copy_; }
    const std::vector<ReasoningView *> &reasoningViews() const { return reasoning_; }
    // One entry per tool call: its card, or null where the call shows a planning card instead.
    const std::vector<ToolCallView *> &toolCards() const { return toolCards_; }
    // One entry per tool call: its planning card (plan, questions, task list), or null.
    const std::vector<PaintedElement *> &planPanels() const { return planPanels_; }
    // Texts of the dividers shown, top to bottom.
    QStringList dividerLabels() const;

    int heightForWidth(int width) override { return column_.heightForWidth(width); }
    void paint(QPainter &painter, const QRect &clip) override { column_.paint(painter, clip); }
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return column_.mousePress(event, point); }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return column_.mouseMove(event, point); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override { return column_.mouseRelease(event, point); }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override { return column_.mouseDoubleClick(event, point); }
    void mouseLeave() override { column_.mouseLeave(); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return column_.cursorAt(point); }
    QString toolTipAt(QPoint point) const override { return column_.toolTipAt(point); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    void build(const MessageRowModel &model);
    ToolCallViewInputs toolCardInputs(const ToolCall &call, const MessageRowInputs &inputs) const;
    // The images that the reply's file reads gave and its text doesn't show, under the calls.
    void addReadImages(const ChatMessage &message, std::vector<std::unique_ptr<PaintedElement>> &old,
                       const std::function<void(std::unique_ptr<PaintedElement>)> &add);

    ElementColumn column_;
    MessageRowActions actions_;
    MessageRowModel model_;
    MessageRowDependencies dependencies_;
    std::vector<std::unique_ptr<PaintedElement>> kept_;  // parts carried from one build to the next
    PaintedElement *replyText_ = nullptr;
    TypingIndicator *indicator_ = nullptr;
    CopyButtonElement *copy_ = nullptr;
    std::vector<ReasoningView *> reasoning_;
    std::vector<ToolCallView *> toolCards_;
    std::vector<PaintedElement *> planPanels_;
    ToolCallImages *readImages_ = nullptr;
    std::vector<QString> dividers_;
};

}  // namespace pelto
