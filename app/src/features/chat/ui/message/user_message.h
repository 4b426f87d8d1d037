#pragma once
// One message the user sent: its attachments, its text in a bubble that folds to twelve lines with
// "Show more" when it is longer, and a row of actions (time, copy, edit, restore files, remove) that
// shows under the pointer, then the branch switcher. "Edit" turns the bubble into an editor in place;
// sending hands the new text to the edit action, which replaces the message and asks for a new reply,
// and closes the editor once it went through. An absent action is not offered.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>

#include "features/chat/ui/transcript/button_row_element.h"
#include "features/chat/ui/transcript/text_block_element.h"
#include "shared/models/attachment.h"
#include "shared/theme/app_theme.h"

namespace pelto {

class AttachmentPreview;
class InlineRow;
class MessageEditor;

// The text of a message, folded to twelve lines under a fade when it is longer, with "Show more"
// and "Show less" below; the change of height is animated unless motion is reduced.
class CollapsibleText : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kFoldedLines = 12;
    static constexpr int kAnimationMs = 160;

    CollapsibleText(const QString &text, const TextStyle &style);

    const TextBlockElement &text() const { return *text_; }
    // Whether the text is longer than the folded lines at the last width.
    bool folds() const { return folds_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    const PaintedButton &toggleButton() const { return toggle_; }
    // The height of the folded lines and how much of it fades out, as of the last layout.
    int foldedHeight() const { return foldedHeight_; }
    qreal fade() const { return fade_; }
    // The natural width of the text's widest line.
    int naturalWidth() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override { text_->unloadHeavyPart(); }
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override;
    QString selectedText() const override { return text_->selectedText(); }
    void clearSelection() override { text_->clearSelection(); }

private:
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    int shownTextHeight() const;

    std::unique_ptr<TextBlockElement> text_;
    TextStyle style_;
    PaintedButton toggle_;
    QVariantAnimation animation_;
    bool expanded_ = false;
    bool folds_ = false;
    int width_ = -1;
    int fullHeight_ = 0;
    int foldedHeight_ = 0;
    qreal fade_ = 0;
    qreal shown_ = -1;  // the animated height of the text, or -1 when it rests
    int height_ = 0;
};

struct UserMessageInputs {
    QString text;
    std::vector<Attachment> attachments;
    std::optional<QDateTime> sentAt;
    qint64 branchIndex = 0;
    qint64 branchCount = 1;
    std::function<void(qint64)> switchBranch;  // absent while the chat runs
    // Sends the edited text in place of the message; answers true when the edit went through.
    std::function<QCoro::Task<bool>(QString text, bool restoreFiles)> onEdit;
    std::function<void()> onRestoreFromHere;
    std::function<void()> onRemove;
};

class UserMessage : public PaintedElement, private PaintedElementHost {
public:
    static constexpr int kSpaceAbove = 24;
    static constexpr int kBubbleRadius = 20;
    static constexpr int kActionRowHeight = 32;

    explicit UserMessage(UserMessageInputs inputs);
    ~UserMessage() override;

    void update(UserMessageInputs inputs);

    bool editing() const { return editing_; }
    void startEditing();
    void stopEditing();
    // Sends the editor's text through the edit action, as "Send" does.
    QCoro::Task<> submit();
    MessageEditor *editor() const;
    bool restoreFilesOnEdit() const { return restoreFilesOnEdit_; }

    const std::vector<AttachmentPreview *> &attachments() const { return previews_; }
    CollapsibleText *bubbleText() const { return text_.get(); }
    InlineRow *actionRow() const { return actions_.get(); }
    // The bubble's, the action row's and an attachment's rectangles, as of the last layout.
    QRect bubbleRect() const { return bubble_; }
    QRect actionsRect() const { return actionsRect_; }
    QRect attachmentRect(std::size_t index) const { return previewRects_[index]; }
    bool hovered() const { return hovered_; }

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;
    void unloadHeavyPart() override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    void mouseLeave() override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    QString toolTipAt(QPoint point) const override;
    std::optional<TextAtPoint> textAt(QPoint point) override;
    QString selectedText() const override;
    void clearSelection() override;
    void placeWidgets(QWidget *surface, QPoint origin) override;

private:
    // A part of the view and where it stands.
    struct Placed {
        PaintedElement *element;
        QRect rect;
    };
    void elementNeedsRepaint(PaintedElement &) override { requestRepaint(); }
    void elementNeedsLayout(PaintedElement &) override {
        width_ = -1;
        requestLayout();
    }
    void build();
    void buildActions();
    void makeEditor();
    std::vector<Placed> placed() const;
    int partAt(QPoint point) const;
    // Runs after the pointer event that asked for it, since it builds the view's parts again.
    void later(std::function<void()> work);

    UserMessageInputs inputs_;
    std::vector<std::unique_ptr<AttachmentPreview>> ownedPreviews_;
    std::vector<AttachmentPreview *> previews_;
    std::vector<QRect> previewRects_;
    std::unique_ptr<CollapsibleText> text_;
    std::unique_ptr<InlineRow> actions_;
    QRect bubble_;
    QRect textRect_;
    QRect actionsRect_;
    QRect editorRect_;
    int width_ = -1;
    int height_ = 0;
    bool hovered_ = false;
    int pressed_ = -1;
    int hoveredPart_ = -1;
    bool editing_ = false;
    bool restoreFilesOnEdit_ = true;
    QString draft_;
    QPointer<QWidget> surface_;
    QPoint origin_;
    QPointer<MessageEditor> editor_;
    std::shared_ptr<UserMessage *> alive_;
    QObject context_;
};

}  // namespace pelto
