#pragma once
// One model reply in the transcript: its text, thoughts, tool calls and the panels some calls turn
// into, in the order the model made them (see reply_pieces.h), then its sources, the notices of
// why it stopped and its status row: the activity line while it is written, afterwards the branch
// switcher, "Stopped", and the copy, regenerate and branch buttons with the usage label, which show
// on the latest reply always and on older ones under the pointer. The view never changes the chat:
// every action is one the row hands it, and an absent action hides or disables its control.
//
// The reply is rebuilt for every update while it streams. Each piece keeps its view by its
// identity, and a view whose inputs did not change keeps its layout, so a streamed token lays out
// only the last piece again, however many calls and runs came before it.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "features/chat/tool_approval.h"
#include "features/chat/ui/message/reply_link_opener.h"
#include "features/chat/ui/message/reply_pieces.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "features/chat/ui/transcript/activity_mark.h"
#include "features/chat/ui/transcript/element_column.h"
#include "features/git/git_view_layouts.h"
#include "shared/models/usage_summary.h"

namespace pelto {

class FilesRestored;

class CheckpointLine;
class InlineRow;
class LimitNotice;
class ReasoningView;
class SourcesView;
class ToolCallGroup;
struct ToolCallGroupInputs;
struct ToolCardContext;
struct ToolCallViewInputs;
class ToolCallView;
class TypingIndicator;

struct ModelMessageInputs {
    const ChatMessage *message = nullptr;  // read during the update; held for nothing after it
    bool generating = false;               // the chat's last message while the chat generates
    std::optional<qint64> retryAttempt;
    std::optional<QString> retryReason;
    // Given only while the chat awaits an approval and this is the last message; `approval` is the
    // question the cards of the waiting call answer.
    std::function<void(ToolAnswer)> onApprove;
    std::shared_ptr<ToolApproval> approval;
    std::optional<QString> toolFolder;     // where a command runs: the chat's folder, else home
    std::optional<QString> workingFolder;  // titles and images read paths against it
    DiffLayout diffLayout = DiffLayout::unified;
    std::function<void(DiffLayout)> setDiffLayout;
    std::function<void()> onRegenerate;
    std::function<void()> onContinue;
    std::function<void()> onResume;
    std::function<void()> onBranch;
    std::function<void(qint64 round)> onRestoreCheckpoint;
    // The changed-files view's restore: every file back as it was before the reply.
    std::function<void()> onRestoreFiles;
    FilesRestored *filesRestored = nullptr;  // the app-wide count of restores, which the view watches
    // For the plan and question cards.
    std::function<void()> onApprovePlan;
    std::function<void(const QString &answers)> onAnswerQuestions;
    std::optional<QString> answerText;
    std::function<void(qint64 branch)> switchBranch;  // absent while the chat runs
    std::optional<UsageSummary> usage;
    bool isLatestReply = false;
    // How source chips open their addresses; the system's (asking in a dialog) when not set.
    LinkOpener linkOpener;
};

// What the activity line of a reply being written says.
struct ActivityLine {
    QString label;
    QString detail;
    AgentActivity activity = AgentActivity::thinking;
};
ActivityLine activityLineFor(const ChatMessage &reply, std::optional<qint64> retryAttempt,
                             const std::optional<QString> &retryReason, bool awaitingApproval);

class ModelMessage : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kStatusRowHeight = 40;
    static constexpr qint64 kRetryAttempts = 4;

    explicit ModelMessage(const ModelMessageInputs &inputs);
    ~ModelMessage() override;

    void update(const ModelMessageInputs &inputs);
    void setReduceMotion(bool reduce);

    // The pieces of the last update and the view of each; null for a text piece that is blank.
    const std::vector<ReplyPiece> &pieces() const { return pieces_; }
    PaintedElement *viewOf(const ReplyPiece &piece) const;
    // The views tests and the host reach for, in the order shown.
    std::vector<ReasoningView *> thoughts() const;
    std::vector<ToolCallView *> cards() const;
    std::vector<ToolCallGroup *> groups() const;
    std::vector<LimitNotice *> notices() const;
    SourcesView *sources() const;
    InlineRow *statusRow() const;
    TypingIndicator *indicator() const;
    // The top of the checkpoint line of `round` in the view's coordinates; none without one.
    std::optional<int> checkpointTop(qint64 round) const;
    const ElementColumn &column() const { return column_; }
    bool hovered() const { return hovered_; }

    int heightForWidth(int width) override { return column_.heightForWidth(width); }
    void paint(QPainter &painter, const QRect &clip) override { column_.paint(painter, clip); }
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override { return column_.mousePress(event, point); }
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override { return column_.mouseRelease(event, point); }
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override { return column_.mouseDoubleClick(event, point); }
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint point) override { return column_.wheel(event, point); }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override { return column_.cursorAt(point); }
    std::optional<TextAtPoint> textAt(QPoint point) override { return column_.textAt(point); }
    QString toolTipAt(QPoint point) const override { return column_.toolTipAt(point); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }

private:
    // One part of the column: a piece's view, the sources, a notice or the status row.
    struct Wanted {
        QString key;
        const ReplyPiece *piece = nullptr;
        int spaceAbove = 0;
    };
    struct StatusLook;

    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { requestLayout(); }
    std::vector<Wanted> wantedParts() const;
    // Brings `existing` (the part kept under `wanted.key`, or null) up to date in place and answers
    // null, or answers the element that takes its place.
    std::unique_ptr<PaintedElement> refreshed(const Wanted &wanted, PaintedElement *existing);
    std::unique_ptr<PaintedElement> pieceView(const ReplyPiece &piece, PaintedElement *existing);
    std::unique_ptr<PaintedElement> noticeView(const QString &key, PaintedElement *existing);
    std::unique_ptr<PaintedElement> statusView(PaintedElement *existing);
    ToolCallGroupInputs groupInputs(const ReplyPiece &piece) const;
    ToolCardContext cardContext() const;
    ToolCallViewInputs cardInputs(qsizetype call) const;
    qsizetype awaitedCall() const;
    void showActions();

    ModelMessageInputs inputs_;
    std::vector<ReplyPiece> pieces_;
    ElementColumn column_;
    std::vector<QString> keys_;  // the key of each part of the column
    std::unique_ptr<StatusLook> statusLook_;
    bool hovered_ = false;
    bool reduceMotion_ = false;
};

}  // namespace pelto
