/*
 * Lays out, paints and routes input for one message: attachment previews, a bubble of folding text
 * and a row of actions, all replaced by an editor widget while the message is edited. build()
 * makes the elements from the inputs and asks for layout, heightForWidth() gives each its
 * rectangle, and painting and mouse handling then go through placed(), which pairs elements with
 * rectangles. A width_ of -1 marks the layout as stale. Editing needs a surface for its widget, so
 * placeWidgets() creates the editor when none was known at the start, and submit() closes it once
 * the edit is accepted.
 */
#include "features/chat/ui/message/user_message.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "features/chat/ui/message/attachment_preview.h"
#include "features/chat/ui/message/inline_row.h"
#include "features/chat/ui/message/message_editor.h"
#include "features/chat/ui/message/message_icons.h"
#include "features/chat/ui/transcript/branch_switcher_element.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "features/chat/ui/transcript/message_time_labels.h"
#include "l10n/message_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kToggleGap = 4;
constexpr int kBubblePadX = 16;
constexpr int kBubblePadY = 10;
constexpr int kAttachmentGap = 6;
constexpr int kUserPartGap = 6;
constexpr int kUserActionIcon = 18;
constexpr int kSingleImageThumbnail = 200;
constexpr int kImageThumbnail = 120;

}  // namespace

CollapsibleText::CollapsibleText(const QString &text, const TextStyle &style) : style_(style) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    text_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{style.font, style.color.isValid() ? style.color : scheme.onSurface, style.lineHeight, 0, true},
        text);
    text_->setHost(this);
    toggle_.iconSize = 16;
    toggle_.font = AppTheme::current().text(TextRole::labelMedium).font;
    toggle_.color = scheme.onSurfaceVariant;
    toggle_.action = [this] { setExpanded(!expanded_); };
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    // animation_ is its own context object, so both connections, whose lambdas hold `this`, end
    // together with that member.
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, &animation_, [this](const QVariant &value) {
        shown_ = value.toReal();
        requestLayout();
    });
    QObject::connect(&animation_, &QVariantAnimation::finished, &animation_, [this] {
        // A negative shown_ means no animation is running, and shownTextHeight() goes back to the
        // resting height.
        shown_ = -1;
        requestLayout();
    });
    // Gives the toggle its first glyph and label, which are set only in setExpanded().
    setExpanded(false);
}

// The glyph and label are set before the early return, because the constructor relies on this call
// for them even though nothing changes. After that the height runs between the two resting values:
// with 240 folded and 600 in full, expanding goes from 240 to 600 and collapsing from 600 to 240.
void CollapsibleText::setExpanded(bool expanded) {
    const bool changed = expanded != expanded_;
    const MessageTexts texts = MessageTexts::current();
    expanded_ = expanded;
    toggle_.glyph = expanded_ ? MessageIcons::collapse : MessageIcons::expand;
    toggle_.label = expanded_ ? texts.showLess() : texts.showMore();
    // With a negative width_ there are no measured heights to move between.
    if (!changed || width_ < 0)
        return;
    const int duration = AppTheme::movement(nullptr, kAnimationMs);
    animation_.stop();
    if (duration > 0 && folds_) {
        animation_.setDuration(duration);
        animation_.setStartValue(qreal(expanded_ ? foldedHeight_ : fullHeight_));
        animation_.setEndValue(qreal(expanded_ ? fullHeight_ : foldedHeight_));
        // Set before the start, so a layout that comes ahead of the first tick still uses the old
        // height instead of jumping to the new one.
        shown_ = expanded_ ? foldedHeight_ : fullHeight_;
        animation_.start();
    }
    requestLayout();
}

// The widest line as split at line breaks, with 2 pixels to spare: lines of 80 and 120 give 122.
// Empty text still gives at least 1.
int CollapsibleText::naturalWidth() const {
    const QFontMetrics metrics(style_.font);
    int widest = 1;
    for (const QString &line : text_->text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line) + 2);
    return widest;
}

// Text that does not fold ignores the animation. Otherwise a running animation wins over the
// resting height, rounded up so that a fraction does not cut the last row of pixels.
int CollapsibleText::shownTextHeight() const {
    if (!folds_)
        return fullHeight_;
    if (shown_ >= 0)
        return int(std::ceil(shown_));
    return expanded_ ? fullHeight_ : foldedHeight_;
}

// The text is measured again only for a new width. The shown height and the button's place are
// worked out on each call, because the animation and the toggle change them while the width stays
// the same.
int CollapsibleText::heightForWidth(int width) {
    if (width != width_) {
        width_ = width;
        fullHeight_ = text_->heightForWidth(width);
        // Line counts depend on the wrapping, so they are read after the text has been laid out at
        // this width.
        folds_ = text_->lineCount() > kFoldedLines;
        foldedHeight_ = folds_ ? text_->heightOfLines(kFoldedLines) : fullHeight_;
        // The share of the folded height that fades: two lines, at most half. Lines of 20 in a
        // folded height of 200 give 0.2; in a folded height of 60 the 0.67 is cut to 0.5.
        fade_ = folds_ ? std::clamp(2.0 * text_->heightOfLines(1) / foldedHeight_, 0.0, 0.5) : 0;
    }
    height_ = shownTextHeight();
    if (folds_) {
        const QSize button = toggle_.naturalSize();
        toggle_.setRect(QRect(QPoint(-6, height_ + kToggleGap), button));
        height_ += kToggleGap + button.height();
    }
    return height_;
}

void CollapsibleText::paint(QPainter &painter, const QRect &clip) {
    const int shown = shownTextHeight();
    if (shown >= fullHeight_) {
        text_->paint(painter, clip);
    } else {
        // The folded text fades out over its last lines: drawn on a layer whose bottom is masked.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // Sized in device pixels so the text stays sharp: 300 by 120 at a ratio of 2 makes 600 by
        // 240. Setting the ratio on the image lets the inner painter keep logical coordinates. The
        // height is at least 1, since an image without height could not be painted on.
        QImage layer(QSize(width_, std::max(1, shown)) * ratio, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        {
            // The inner painter lives in its own scope so that it has ended before the layer is
            // drawn.
            QPainter inner(&layer);
            inner.setRenderHints(painter.renderHints());
            text_->paint(inner, QRect(0, 0, width_, shown));
            // DestinationIn multiplies what is already drawn by the mask's alpha, so the mask's
            // colour does not matter. With fade_ at 0.2 and 200 shown, the text is whole down to
            // 160 and gone at 200.
            inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient mask(0, 0, 0, shown);
            mask.setColorAt(0, Qt::black);
            mask.setColorAt(std::max(0.0, 1 - fade_), Qt::black);
            mask.setColorAt(1, Qt::transparent);
            inner.fillRect(QRect(0, 0, width_, shown), mask);
        }
        painter.drawImage(QPointF(0, 0), layer);
    }
    if (folds_)
        toggle_.paint(painter);
}

// The toggle is asked first. A press below the shown height is refused, because the text element
// still has its hidden lines there.
bool CollapsibleText::mousePress(QMouseEvent &event, QPoint point) {
    if (folds_ && toggle_.press(point)) {
        requestRepaint();
        return true;
    }
    return point.y() < shownTextHeight() && text_->mousePress(event, point);
}

bool CollapsibleText::mouseMove(QMouseEvent &event, QPoint point) {
    if (folds_ && toggle_.hover(point))
        requestRepaint();
    // Unlike a press, a move reaches the text at any height, so a drag can go on below the last
    // shown line.
    return text_->mouseMove(event, point);
}

bool CollapsibleText::mouseRelease(QMouseEvent &event, QPoint point) {
    if (folds_ && toggle_.release(point)) {
        requestRepaint();
        return true;
    }
    return text_->mouseRelease(event, point);
}

bool CollapsibleText::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    return point.y() < shownTextHeight() && text_->mouseDoubleClick(event, point);
}

void CollapsibleText::mouseLeave() {
    if (toggle_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> CollapsibleText::cursorAt(QPoint point) const {
    if (folds_ && toggle_.contains(point))
        return Qt::PointingHandCursor;
    return point.y() < shownTextHeight() ? text_->cursorAt(point) : std::nullopt;
}

QString CollapsibleText::toolTipAt(QPoint) const { return {}; }

std::optional<TextAtPoint> CollapsibleText::textAt(QPoint point) {
    // Below the shown lines is the "Show more" button, not text.
    return point.y() < shownTextHeight() ? text_->textAt(point) : std::nullopt;
}

// alive_ holds a pointer to this message; submit() keeps a weak reference to it and so can tell
// after its wait whether the message still exists.
UserMessage::UserMessage(UserMessageInputs inputs)
    : inputs_(std::move(inputs)), alive_(std::make_shared<UserMessage *>(this)) {
    build();
}

UserMessage::~UserMessage() {
    // The draft goes with the view.
    delete editor_.data();
}

MessageEditor *UserMessage::editor() const { return editor_.data(); }

// Runs the work once the current event has been handled. Without the delay, an action that
// rebuilds the row would destroy the button whose click is still being processed. context_ is the
// receiver, so work still waiting is dropped when the message goes.
void UserMessage::later(std::function<void()> work) { QTimer::singleShot(0, &context_, std::move(work)); }

// Functions cannot be compared, so callbacks count as equal when both are set or both are empty.
// The new ones are stored in either case, and the edit, restore and remove buttons read them from
// inputs_ when their work runs. An open editor learns whether it can send even if nothing else
// changed.
void UserMessage::update(UserMessageInputs inputs) {
    const bool same =
        inputs.text == inputs_.text && inputs.attachments == inputs_.attachments && inputs.sentAt == inputs_.sentAt &&
        inputs.branchIndex == inputs_.branchIndex && inputs.branchCount == inputs_.branchCount &&
        bool(inputs.switchBranch) == bool(inputs_.switchBranch) && bool(inputs.onEdit) == bool(inputs_.onEdit) &&
        bool(inputs.onRestoreFromHere) == bool(inputs_.onRestoreFromHere) &&
        bool(inputs.onRemove) == bool(inputs_.onRemove);
    inputs_ = std::move(inputs);
    if (editor_)
        editor_->setCanSend(inputs_.onEdit != nullptr);
    if (same)
        return;
    build();
}

// Exactly one image among the attachments gets the large thumbnail size: one image and a PDF give
// 200, two images give 120.
void UserMessage::build() {
    const bool oneImage =
        std::count_if(inputs_.attachments.begin(), inputs_.attachments.end(),
                      [](const Attachment &attachment) { return attachment.mimeType().startsWith(u"image/"); }) == 1;
    ownedPreviews_.clear();
    previews_.clear();
    for (const Attachment &attachment : inputs_.attachments) {
        auto preview = std::make_unique<AttachmentPreview>(attachment, inputs_.attachments,
                                                           oneImage ? kSingleImageThumbnail : kImageThumbnail);
        preview->setHost(this);
        // previews_ holds plain pointers into ownedPreviews_, which is why both are cleared and
        // filled together.
        previews_.push_back(preview.get());
        ownedPreviews_.push_back(std::move(preview));
    }
    if (inputs_.text.isEmpty()) {
        // The text element is replaced only when its text differs, so a change elsewhere in the
        // message keeps the selection and the expanded state.
        text_.reset();
    } else if (!text_ || text_->text().text() != inputs_.text) {
        text_ = std::make_unique<CollapsibleText>(inputs_.text, AppTheme::current().text(TextRole::bodyLarge));
        text_->setHost(this);
    }
    buildActions();
    // Drops the cached height. placed() looks up previewRects_ by preview index, so a layout has
    // to run after each build before placed() is used.
    width_ = -1;
    requestLayout();
}

void UserMessage::buildActions() {
    const MessageTexts texts = MessageTexts::current();
    std::vector<InlineRow::Part> parts;
    if (inputs_.sentAt) {
        TextStyle style = AppTheme::current().text(TextRole::labelSmall);
        style.color = AppTheme::current().scheme().onSurfaceVariant;
        style.tabularFigures = true;
        auto time = std::make_unique<LabelElement>(messageTimeLabel(*inputs_.sentAt), style, 0,
                                                   messageFullTime(*inputs_.sentAt));
        // Measured before the move on the next line, which leaves `time` empty.
        const int width = time->naturalWidth();
        parts.push_back({std::move(time), width, true});
    }
    if (!inputs_.text.isEmpty()) {
        auto copy = std::make_unique<CopyButtonElement>(inputs_.text, kUserActionIcon);
        const int width = copy->naturalWidth();
        parts.push_back({std::move(copy), width, true});
    }
    const auto addButton = [&](char16_t glyph, const QString &tip, std::function<void()> action) {
        auto button = std::make_unique<IconButtonElement>(glyph, tip, std::move(action), kUserActionIcon);
        const int width = button->naturalWidth();
        parts.push_back({std::move(button), width, true});
    };
    if (inputs_.onEdit)
        addButton(MessageIcons::pencil, texts.edit(), [this] { later([this] { startEditing(); }); });
    if (inputs_.onRestoreFromHere)
        addButton(MessageIcons::restore, texts.restoreBeforeMessage(), [this] {
            later([this] {
                // update() may have replaced or removed the callback between the click and this
                // point, so it is looked up again here.
                if (inputs_.onRestoreFromHere)
                    inputs_.onRestoreFromHere();
            });
        });
    if (inputs_.onRemove)
        addButton(MessageIcons::remove, texts.removeMessage(), [this] {
            later([this] {
                if (inputs_.onRemove)
                    inputs_.onRemove();
            });
        });
    if (inputs_.branchCount >= 2) {
        auto switcher =
            std::make_unique<BranchSwitcherElement>(inputs_.branchIndex, inputs_.branchCount, inputs_.switchBranch);
        const int width = switcher->naturalWidth();
        parts.push_back({std::move(switcher), width});
    }
    actions_ = std::make_unique<InlineRow>(kActionRowHeight, InlineRow::Align::end);
    actions_->setHost(this);
    actions_->setParts(std::move(parts));
    // The new row takes over the current hover state, so a rebuild under the pointer does not hide
    // the buttons.
    actions_->setGroupShown(hovered_, false);
}

// The draft starts from the sent text, with restoring files switched on. Without a surface only
// the state changes here, and placeWidgets() makes the editor later.
void UserMessage::startEditing() {
    if (editing_)
        return;
    editing_ = true;
    restoreFilesOnEdit_ = true;
    draft_ = inputs_.text;
    hovered_ = false;
    // placed() is empty while editing, so indexes into the former parts must not survive.
    pressed_ = hoveredPart_ = -1;
    if (surface_)
        makeEditor();
    width_ = -1;
    requestLayout();
}

void UserMessage::stopEditing() {
    if (!editing_)
        return;
    editing_ = false;
    if (MessageEditor *editor = editor_.data()) {
        // Cleared before the widget is hidden and deleted, so that placeWidgets() and submit() no
        // longer see the old editor.
        editor_ = nullptr;
        editor->hide();
        // Let go once the event that ended the editing is over.
        editor->deleteLater();
    }
    width_ = -1;
    requestLayout();
}

void UserMessage::makeEditor() {
    MessageEditor::Actions actions;
    // The task object goes out of scope at once; the coroutine runs on to its end without it.
    actions.submit = [this] { QCoro::Task<> sending = submit(); };
    actions.cancel = [this] { stopEditing(); };
    actions.setRestoreFiles = [this](bool on) { restoreFilesOnEdit_ = on; };
    // The choice to restore files is passed only when the message has a callback for it.
    editor_ = new MessageEditor(draft_, inputs_.onEdit != nullptr,
                                inputs_.onRestoreFromHere ? std::optional(restoreFilesOnEdit_) : std::nullopt,
                                std::move(actions), surface_);
    QObject::connect(editor_, &MessageEditor::textEdited, editor_, [this](const QString &text) {
        const int before = editorRect_.height();
        draft_ = text;
        // Typing asks for a new layout only when the draft needs another height. The lower bound
        // of 1 covers a width_ of -1, which is what a layout still pending leaves.
        if (MessageEditor::heightFor(draft_, std::max(1, width_)) != before) {
            width_ = -1;
            requestLayout();
        }
    });
}

// The message can be destroyed, updated or closed for editing during the wait. All that is needed
// afterwards is therefore held in locals, and members are reached only through the locked pointer.
// A result of false leaves the editor open with its draft.
QCoro::Task<> UserMessage::submit() {
    if (!inputs_.onEdit || !editor_)
        co_return;
    const QString text = editor_->text().trimmed();
    // An empty text may be sent as long as there are attachments.
    if (text.isEmpty() && inputs_.attachments.empty())
        co_return;
    const bool restore = restoreFilesOnEdit_ && inputs_.onRestoreFromHere != nullptr;
    const std::weak_ptr<UserMessage *> alive = alive_;
    const QPointer<MessageEditor> submitted = editor_;
    // A copy, because update() may replace inputs_ while the edit is running.
    const std::function<QCoro::Task<bool>(QString, bool)> edit = inputs_.onEdit;
    QCoro::Task<bool> editing = edit(text, restore);
    const bool done = co_await editing;
    const std::shared_ptr<UserMessage *> self = alive.lock();
    // If the user cancelled and opened a new editor in the meantime, the pointers differ and the
    // new one stays open.
    if (done && self && submitted && (*self)->editor_ == submitted)
        (*self)->stopEditing();
}

int UserMessage::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    int y = kSpaceAbove;
    if (editing_) {
        editorRect_ = QRect(0, y, width, MessageEditor::heightFor(draft_, width));
        // QRect::bottom() is the last row inside the rectangle, hence the 1.
        height_ = editorRect_.bottom() + 1;
        return height_;
    }
    // Attachments and bubble take at most 80 percent of the width: 480 of 600.
    const int room = std::max(1, width * 8 / 10);
    // The attachments wrap from the right, each line standing at the right edge.
    previewRects_.assign(previews_.size(), QRect());
    std::size_t lineStart = 0;
    int lineWidth = 0;
    int lineHeight = 0;
    // Places the previews from lineStart up to `end` and starts a new line. Two of 120 make a line
    // of 246, so in a width of 600 they start at 354 and 480 and end at the right edge. Lower ones
    // stand on the bottom of the line.
    const auto closeLine = [&](std::size_t end) {
        int x = width - lineWidth;
        for (std::size_t i = lineStart; i < end; ++i) {
            const QSize size = previews_[i]->naturalSize();
            previewRects_[i] = QRect(x, y + lineHeight - size.height(), size.width(), size.height());
            x += size.width() + kAttachmentGap;
        }
        y += lineHeight + kAttachmentGap;
        lineStart = end;
        lineWidth = lineHeight = 0;
    };
    for (std::size_t i = 0; i < previews_.size(); ++i) {
        const QSize size = previews_[i]->naturalSize();
        // The first preview of a line is placed even when it is wider than the room, which also
        // keeps empty lines from being closed. With room for 480, three of 120 take 372, and a
        // fourth would need 498 and wraps.
        if (i > lineStart && lineWidth + kAttachmentGap + size.width() > room)
            closeLine(i);
        lineWidth += (i > lineStart ? kAttachmentGap : 0) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        previews_[i]->heightForWidth(size.width());
    }
    if (!previews_.empty())
        closeLine(previews_.size());
    bubble_ = textRect_ = QRect();
    if (text_) {
        // The bubble hugs short text. In a width of 600, long text gets 480 - 32 = 448, and the
        // bubble starts at 600 - 448 - 32 = 120.
        const int textWidth = std::clamp(text_->naturalWidth(), 1, std::max(1, room - 2 * kBubblePadX));
        const int textHeight = text_->heightForWidth(textWidth);
        bubble_ =
            QRect(width - textWidth - 2 * kBubblePadX, y, textWidth + 2 * kBubblePadX, textHeight + 2 * kBubblePadY);
        textRect_ = QRect(bubble_.left() + kBubblePadX, y + kBubblePadY, textWidth, textHeight);
        y = bubble_.bottom() + 1 + kUserPartGap;
    }
    actions_->heightForWidth(width);
    // Takes back the gap added after the last part and leaves 2 instead. After attachments alone
    // this works because kAttachmentGap and kUserPartGap are equal.
    actionsRect_ = QRect(0, y - kUserPartGap + 2, width, kActionRowHeight);
    height_ = actionsRect_.bottom() + 1;
    return height_;
}

// pressed_ and hoveredPart_ are indexes into this list, so its order matters: previews, then text
// if there is any, then actions. While editing it is empty, and no part can be hit.
std::vector<UserMessage::Placed> UserMessage::placed() const {
    std::vector<Placed> parts;
    if (editing_)
        return parts;
    for (std::size_t i = 0; i < previews_.size(); ++i)
        parts.push_back({previews_[i], previewRects_[i]});
    if (text_)
        parts.push_back({text_.get(), textRect_});
    parts.push_back({actions_.get(), actionsRect_});
    return parts;
}

void UserMessage::paint(QPainter &painter, const QRect &clip) {
    if (editing_)
        return;
    if (text_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        AppTheme::paintContinuous(painter, bubble_, kBubbleRadius, AppTheme::current().scheme().surfaceContainerHigh);
        painter.restore();
    }
    for (const Placed &part : placed()) {
        if (!part.rect.intersects(clip) && part.element != actions_.get())
            continue;
        painter.save();
        painter.translate(part.rect.topLeft());
        // Parts paint from their own origin, so the clip moves against the translation: for a part
        // at 40, a clip from 50 becomes one from 10.
        part.element->paint(painter, clip.translated(-part.rect.topLeft()));
        painter.restore();
    }
}

void UserMessage::unloadHeavyPart() {
    if (text_)
        text_->unloadHeavyPart();
}

int UserMessage::partAt(QPoint point) const {
    const std::vector<Placed> parts = placed();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].rect.contains(point))
            return int(i);
    return -1;
}

bool UserMessage::mousePress(QMouseEvent &event, QPoint point) {
    pressed_ = partAt(point);
    if (pressed_ < 0)
        return false;
    const Placed part = placed()[std::size_t(pressed_)];
    return part.element->mousePress(event, point - part.rect.topLeft());
}

bool UserMessage::mouseMove(QMouseEvent &event, QPoint point) {
    // Only the first move after entering reveals the actions.
    if (!editing_ && !std::exchange(hovered_, true))
        actions_->setGroupShown(true);
    const std::vector<Placed> parts = placed();
    // A drag that started in a part stays with it, so a selection can run past its edge.
    if (pressed_ >= 0 && pressed_ < int(parts.size()))
        return parts[std::size_t(pressed_)].element->mouseMove(event,
                                                               point - parts[std::size_t(pressed_)].rect.topLeft());
    const int under = partAt(point);
    if (under != hoveredPart_ && hoveredPart_ >= 0 && hoveredPart_ < int(parts.size()))
        parts[std::size_t(hoveredPart_)].element->mouseLeave();
    hoveredPart_ = under;
    return under >= 0 &&
           parts[std::size_t(under)].element->mouseMove(event, point - parts[std::size_t(under)].rect.topLeft());
}

bool UserMessage::mouseRelease(QMouseEvent &event, QPoint point) {
    // The release goes to the part that took the press, wherever the pointer is now. The index is
    // cleared first, so it does not outlast the click.
    const int pressed = std::exchange(pressed_, -1);
    const std::vector<Placed> parts = placed();
    if (pressed < 0 || pressed >= int(parts.size()))
        return false;
    return parts[std::size_t(pressed)].element->mouseRelease(event, point - parts[std::size_t(pressed)].rect.topLeft());
}

bool UserMessage::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    const int under = partAt(point);
    if (under < 0)
        return false;
    const Placed part = placed()[std::size_t(under)];
    return part.element->mouseDoubleClick(event, point - part.rect.topLeft());
}

void UserMessage::mouseLeave() {
    const std::vector<Placed> parts = placed();
    if (hoveredPart_ >= 0 && hoveredPart_ < int(parts.size()))
        parts[std::size_t(hoveredPart_)].element->mouseLeave();
    hoveredPart_ = -1;
    if (std::exchange(hovered_, false))
        actions_->setGroupShown(false);
}

std::optional<Qt::CursorShape> UserMessage::cursorAt(QPoint point) const {
    const int under = partAt(point);
    if (under < 0)
        return std::nullopt;
    const Placed part = placed()[std::size_t(under)];
    return part.element->cursorAt(point - part.rect.topLeft());
}

std::optional<TextAtPoint> UserMessage::textAt(QPoint point) {
    if (editing_ || !text_ || !textRect_.contains(point))
        return std::nullopt;
    return textAtPart(*text_, point, textRect_.topLeft());
}

QString UserMessage::toolTipAt(QPoint point) const {
    const int under = partAt(point);
    if (under < 0)
        return {};
    const Placed part = placed()[std::size_t(under)];
    return part.element->toolTipAt(point - part.rect.topLeft());
}

QString UserMessage::selectedText() const { return text_ ? text_->selectedText() : QString(); }

void UserMessage::clearSelection() {
    if (text_)
        text_->clearSelection();
}

// Has to follow heightForWidth(), which sets editorRect_; `origin` turns that rectangle into
// surface coordinates. Creates the editor if editing began before there was a surface.
void UserMessage::placeWidgets(QWidget *surface, QPoint origin) {
    surface_ = surface;
    origin_ = origin;
    if (editing_ && !editor_ && surface)
        makeEditor();
    if (!editor_)
        return;
    editor_->setGeometry(QRect(origin + editorRect_.topLeft(), editorRect_.size()));
    // Focus is given when the editor is first shown, so moving a visible one does not take the
    // focus from elsewhere.
    if (!editor_->isVisible()) {
        editor_->show();
        editor_->field()->setFocus();
    }
}

}  // namespace pelto
