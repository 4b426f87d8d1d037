#pragma once
// One message row of the transcript: the dividers above the message (day, model, summary), then the
// message itself: a user's message (below the reports of background agents it hands on) or a model's
// reply. A row is updated in place: the message views keep their parts across updates, so a
// streamed token lays out only the reply's last piece and the activity line keeps counting.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <memory>

#include "features/chat/tool_approval.h"
#include "features/chat/ui/message/reply_link_opener.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "features/chat/ui/transcript/element_column.h"
#include "features/chat/ui/transcript/transcript_rows.h"
#include "features/git/git_view_layouts.h"
#include "shared/models/usage_summary.h"

namespace pelto {

class FilesRestored;

class AgentReportsView;
class ModelMessage;
class UserMessage;

struct MessageRowModel {
    const ChatMessage *message = nullptr;
    MessageRowInputs inputs;
    std::optional<QDateTime> day;
    std::optional<QString> modelLabel;  // the switched-to model's label, when the model changed
    std::optional<UsageSummary> usage;  // a reply's usage label
};

// What the row's controls do. Each is offered only when the row's inputs say it applies and the
// action is set.
struct MessageRowActions {
    std::function<void(qint64 branch)> switchBranch;
    FilesRestored *filesRestored = nullptr;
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
    std::function<void()> regenerate;
    std::function<void()> continueReply;
    std::function<void()> resume;
    std::function<void()> branch;
    std::function<void()> approvePlan;
    std::function<void(const QString &answers)> answerQuestions;
    // Restores files to before this message, or to before a round of it.
    std::function<void(std::optional<qint64> round)> restoreFiles;
    // A reply's restore of the files its user message led to.
    std::function<void()> restoreBeforePrevious;
    std::function<QCoro::Task<bool>(QString text, bool restoreFiles)> editMessage;
    std::function<void()> remove;
    LinkOpener linkOpener;
};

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
    // The message's view; null for the other kind.
    ModelMessage *modelMessage() const { return modelView_; }
    UserMessage *userMessage() const { return userView_; }
    AgentReportsView *agentReports() const { return reportsView_; }
    // Texts of the dividers shown, top to bottom.
    QStringList dividerLabels() const;
    // The top of the checkpoint line of `round` in the row; none without one.
    std::optional<int> checkpointTop(qint64 round) const;

    int heightForWidth(int width) override { return column_.heightForWidth(width); }
    void paint(QPainter &painter, const QRect &clip) override { column_.paint(painter, clip); }
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return column_.mousePress(event, point); }
    bool mouseMove(QMouseEvent &event, QPoint point) override { return column_.mouseMove(event, point); }
    bool mouseRelease(QMouseEvent &event, QPoint point) override { return column_.mouseRelease(event, point); }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override { return column_.mouseDoubleClick(event, point); }
    void mouseLeave() override { column_.mouseLeave(); }
    bool wheel(QWheelEvent &event, QPoint point) override { return column_.wheel(event, point); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return column_.cursorAt(point); }
    std::optional<TextAtPoint> textAt(QPoint point) override { return column_.textAt(point); }
    QString toolTipAt(QPoint point) const override { return column_.toolTipAt(point); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }
    void placeWidgets(QWidget *surface, QPoint origin) override { column_.placeWidgets(surface, origin); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    void build(const MessageRowModel &model);

    ElementColumn column_;
    MessageRowActions actions_;
    MessageRowModel model_;
    MessageRowDependencies dependencies_;
    ModelMessage *modelView_ = nullptr;
    UserMessage *userView_ = nullptr;
    AgentReportsView *reportsView_ = nullptr;
    std::vector<QString> dividers_;
    std::size_t firstMessagePart_ = 0;
    bool reduceMotion_ = false;
};

}  // namespace pelto
