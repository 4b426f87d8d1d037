#pragma once
// One tool call of a reply as a card: the header (icon, title, status), the live progress of a
// running call, the diff of a file change, what the call gave back once opened, and while the
// chat waits for the user, the risk, the question and the answers. The card is painted into the
// transcript's row and keeps whether it is open across updates of its call.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/tool_call_status.h"
#include "features/chat/ui/tool/tool_approval_prompt.h"
#include "features/chat/ui/transcript/element_column.h"
#include "features/git/git_view_layouts.h"

namespace pelto {

class ToolCallHeader;
class ToolApprovalBlock;
class PatchDiffView;
class DiffView;
class ToolCallImages;
class ToolCallDetails;

struct ToolCallViewInputs {
    const ToolCall *call = nullptr;  // lives as long as the message that holds it
    ToolCallStatus status;
    bool flat = false;  // drawn inside a group card, without a frame of its own
    std::optional<QString> projectFolder;
    std::optional<QString> titleFolder;
    DiffLayout diffLayout = DiffLayout::unified;
    std::function<void(ToolAnswer)> onAnswer;
    std::function<void(DiffLayout)> setDiffLayout;
};

class ToolCallView : public PaintedElement, private PaintedElementHost {
public:
    explicit ToolCallView(ToolCallViewInputs inputs);
    ~ToolCallView() override;

    // Builds the card again only when the call or what it shows changed: the same call in a new copy
    // of its message keeps every part and its layout.
    void update(ToolCallViewInputs inputs);
    bool expanded() const { return expanded_; }
    // Opens or closes the card as a tap on its header does; nothing for a card that does not open.
    void toggle();
    bool openable() const;

    // The parts tests and the gallery look at; null when the card does not show them.
    const ToolCallHeader *header() const { return header_; }
    const ToolApprovalBlock *approval() const { return approval_; }
    const PaintedElement *diff() const { return diff_; }
    const ToolCallView *subCard() const { return sub_; }
    const ToolCallImages *images() const { return images_; }
    // The boxes the output and the diff scroll in.
    ToolCallDetails *outputBox() const { return outputBox_; }
    ToolCallDetails *diffBox() const { return diffBox_; }
    // The texts of the progress and output boxes as shown.
    QString progressText() const { return progress_; }
    QString outputText() const { return output_; }
    const ElementColumn &column() const { return column_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { column_.unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override { column_.mouseLeave(); }
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override { return textAtPart(column_, point, inner()); }
    QString selectedText() const override { return column_.selectedText(); }
    void clearSelection() override { column_.clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    void build();
    // Runs after the pointer event that asked for it, since answering or toggling rebuilds the card
    // (or the row around it) under the element that handles the event.
    void later(std::function<void()> work);
    QPoint inner() const;

    bool showsTheSame(const ToolCallViewInputs &inputs) const;

    ToolCallViewInputs inputs_;
    std::optional<ToolCall> shown_;  // the call as the card was last built from it
    ElementColumn column_;
    QObject context_;  // ends the card's pending work with the card
    bool expanded_ = false;
    ToolCallHeader *header_ = nullptr;
    ToolApprovalBlock *approval_ = nullptr;
    PaintedElement *diff_ = nullptr;
    ToolCallView *sub_ = nullptr;
    std::unique_ptr<PaintedElement> keptDiff_;  // parsed once per diff text, kept across builds
    QString keptDiffText_;
    ToolCallImages *images_ = nullptr;
    ToolCallDetails *outputBox_ = nullptr;
    ToolCallDetails *diffBox_ = nullptr;
    std::unique_ptr<PaintedElement> keptImages_;  // decoded once per list of images, kept across builds
    QStringList keptImageUrls_;
    QString progress_;
    QString output_;
    int width_ = -1;
    int height_ = 0;
};

}  // namespace pelto
