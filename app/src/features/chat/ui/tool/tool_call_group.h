#pragma once
// A run of tool calls with nothing written between them, shown as one card: a one-line summary of
// what the calls did, the title of the call in progress (or of the last one) while the card is
// closed, where the run stands, and once opened one flat card per call with the thoughts that came
// between them. The run at the end of a reply being written stays open, earlier runs close once
// their calls are done, and a call waiting for the user opens its run and keeps it open; a tap on
// the header otherwise decides. `ToolGroupCard` and `ToolGroupRow` are the card and its rows on
// their own, for any list of calls summarised the same way.

#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/chat/ui/tool/tool_call_details.h"
#include "features/chat/ui/tool/tool_call_view.h"
#include "features/chat/ui/transcript/element_column.h"
#include "shared/models/reasoning.h"

namespace pelto {

class ReasoningView;

// A call card's status: how a finished call ended, else whether it runs, waits its turn (`queued`),
// waits for the user (`awaited`, when `approval` asks about it) or was stopped with its reply.
ToolCallStatus toolCardStatus(const ToolCall &call, bool live, bool queued, bool awaited,
                              const std::shared_ptr<ToolApproval> &approval);

// What the group's header shows at its end.
struct ToolGroupStatus {
    enum class Kind { none, spinner, check, text };
    Kind kind = Kind::check;
    QString text;
    bool error = false;

    bool operator==(const ToolGroupStatus &) const = default;
};

// A row of the open card: its content under a rule.
class ToolGroupRow : public ToolCallDetails {
public:
    explicit ToolGroupRow(std::unique_ptr<PaintedElement> child, int padX = 0, int padY = 0)
        : ToolCallDetails(std::move(child), true, padX, padY) {}
};

class ToolGroupCard : public PaintedElement, private PaintedElementHost {
public:
    ToolGroupCard();
    ~ToolGroupCard() override;

    // The header; without `onTap` the header is not a button.
    void setHeader(QString summary, QString title, ToolGroupStatus status, bool expanded, std::function<void()> onTap);
    const QString &summary() const { return summary_; }
    const QString &title() const { return title_; }
    const ToolGroupStatus &status() const { return status_; }
    bool expanded() const { return expanded_; }
    bool tappable() const { return onTap_ != nullptr; }
    // The rows shown under the header while it is open.
    ElementColumn &rows() { return rows_; }
    const ElementColumn &rows() const { return rows_; }
    // The header's rectangle in the card's coordinates, as of the last layout.
    QRect headerRect() const { return header_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { rows_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    bool wheel(QWheelEvent &event, QPoint point) override {
        return inRows(point) && rows_.wheel(event, point - rowsOrigin());
    }
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override {
        return inRows(point) ? textAtPart(rows_, point, rowsOrigin()) : std::nullopt;
    }
    QString selectedText() const override { return expanded_ ? rows_.selectedText() : QString(); }
    void clearSelection() override { rows_.clearSelection(); }

protected:
    void relayOut() {
        width_ = -1;
        requestLayout();
    }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override { relayOut(); }
    QPoint rowsOrigin() const { return {1, header_.bottom() + 1}; }
    bool inRows(QPoint point) const { return expanded_ && point.y() > header_.bottom(); }

    QString summary_;
    QString title_;
    ToolGroupStatus status_;
    bool expanded_ = false;
    std::function<void()> onTap_;
    ElementColumn rows_;
    QRect header_;
    int width_ = -1;
    int height_ = 0;
    bool pressedHeader_ = false;
    bool hoveredHeader_ = false;
    QObject context_;  // ends a pending tap with the card
};

// What every call card of a reply is given besides its call: whether the reply is being written,
// the question the chat waits on and what answers it, the folders and the diff layout.
struct ToolCardContext {
    bool live = false;
    std::shared_ptr<ToolApproval> approval;
    std::function<void(ToolAnswer)> onAnswer;
    std::optional<QString> projectFolder;
    std::optional<QString> titleFolder;
    DiffLayout diffLayout = DiffLayout::unified;
    std::function<void(DiffLayout)> setDiffLayout;
};

// The inputs of one call's card: `queued` while it waits its turn behind the call the chat waits
// on, `awaited` for that call (it alone gets the answer), `flat` inside a run's card.
ToolCallViewInputs toolCardInputs(const ToolCall &call, const ToolCardContext &context, bool queued, bool awaited,
                                  bool flat);

struct ToolCallGroupInputs {
    std::vector<const ToolCall *> calls;  // live as long as the message that holds them
    // Thoughts shown just before the call at the given index within `calls`.
    std::vector<std::pair<qsizetype, const Reasoning *>> reasoningBefore;
    bool endsMessage = false;
    qsizetype awaitingIndex = -1;  // index within `calls` of the call that waits for the user
    ToolCardContext context;
};

class ToolCallGroup : public ToolGroupCard {
public:
    explicit ToolCallGroup(ToolCallGroupInputs inputs);
    ~ToolCallGroup() override;

    // Builds the card again only when the calls or what they show changed; the same calls in a new
    // copy of their message only move where the cards read them from.
    void update(ToolCallGroupInputs inputs);
    // Opens or closes the card as a tap on its header does (nothing while a call waits).
    void toggle();
    bool isActive() const;
    bool isExpanded() const;
    // The cards of the open group, by the call's index in the run; empty while closed.
    std::vector<const ToolCallView *> cards() const;
    std::vector<const ReasoningView *> thoughts() const;

private:
    void build();
    bool showsTheSame(const ToolCallGroupInputs &inputs) const;
    ToolGroupStatus groupStatus() const;
    ToolCallViewInputs cardInputs(qsizetype index) const;

    ToolCallGroupInputs inputs_;
    std::vector<ToolCall> shownCalls_;  // what the card was last built from
    std::vector<Reasoning> shownReasoning_;
    std::optional<bool> chosen_;  // the user's choice, once the header was tapped
    // The rows' views while they are not shown, kept while the group lives so that an opened card
    // stays open when the group closes and opens again.
    std::map<qsizetype, std::unique_ptr<ToolCallView>> keptCards_;
    std::map<QString, std::unique_ptr<ReasoningView>> keptThoughts_;
    std::vector<QString> rowKeys_;  // what each shown row holds: "card <i>" or "reasoning <round>"
};

}  // namespace pelto
