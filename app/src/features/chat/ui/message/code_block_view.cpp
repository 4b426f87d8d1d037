/*
 * Lays out, hit-tests and paints a code block whose text is held in a QTextDocument owned
 * elsewhere. layout() comes first: it turns the frame and the document's size into the header,
 * viewport, footer and button rectangles, which actionAt(), toolTipAt() and both paint methods
 * then read. Painting goes in two passes, paintUnder() before the code text and paintOver() after
 * it. When the reply's text changes, a new view takes the older one's choices through
 * takeStateFrom(), and both then share one CopyFeedback. A changed wrap, expansion or copy mark
 * needs a new layout() before the rectangles are right again.
 */
#include "features/chat/ui/message/code_block_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include "features/chat/ui/message/code_block.h"
#include "features/chat/ui/message/reply_markdown_style_sheet.h"
#include "features/chat/ui/transcript/copy_button.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr qreal kButtonSide = 28;
constexpr qreal kIconSide = 16;
constexpr char16_t kPreviewIcon = 0xE047;

QFont labelFont() {
    QFont font = monospaceFont(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont footerFont() { return AppTheme::current().text(TextRole::labelMedium).font; }

}  // namespace

// collapsed_ and preview_ are computed from the members, because the parameters have already been
// moved from. Members are initialised in the order they are declared, so code_ and language_ must
// stay declared before these two.
CodeBlockView::CodeBlockView(QString code, QString language)
    : code_(std::move(code)), language_(std::move(language)), collapsed_(collapsedCode(code_)),
      preview_(codePreviewHtml(code_, language_)), copyFeedback_(std::make_shared<CopyFeedback>()) {
    copyButton_.iconSize = copyIconSize;
}

// Call this before layout(), which reads wrap_ and gives the copied scroll the extents of the new
// text. collapsed_ and preview_ are not taken over, since they belong to this view's own code.
void CodeBlockView::takeStateFrom(const CodeBlockView &older) {
    expanded_ = older.expanded_;
    wrap_ = older.wrap_;
    copyFeedback_ = older.copyFeedback_;
    // Taken whole: this view is not laid out yet, so a scroll set now would stop at nothing.
    scroll_ = older.scroll_;
    fades_ = older.fades_;
}

bool CodeBlockView::copied() const { return copyFeedback_->copied(); }

// Copies the whole code, even while only the first lines are shown.
void CodeBlockView::copy() { copyFeedback_->copy(code_); }

void CodeBlockView::onCopyMarkChanged(std::function<void()> changed) {
    // The feedback may be shared with an older view, so this drops that view's watcher as well as
    // an earlier one of this view. The new connection lasts as long as the feedback, not as long
    // as this view; an empty function just ends the watching.
    QObject::disconnect(copyFeedback_.get(), &CopyFeedback::changed, nullptr, nullptr);
    if (changed)
        QObject::connect(copyFeedback_.get(), &CopyFeedback::changed, copyFeedback_.get(), std::move(changed));
}

// Uses the left, top and width of `frame` and works out the bottom itself, so the body must
// already be laid out at its final width. A body 100 high gives 36 + (100 + 24) = 160; a sideways
// scroll adds 8 for the bar, making 168, and a footer 32 more, making 200.
qreal CodeBlockView::layout(const QRectF &frame, const QTextDocument &body) {
    frame_ = frame;
    header_ = QRectF(frame.left(), frame.top(), frame.width(), headerHeight);
    const qreal bodyHeight = body.size().height() + 2 * bodyPadding;
    viewport_ = QRectF(frame.left() + bodyPadding, header_.bottom() + bodyPadding, frame.width() - 2 * bodyPadding,
                       body.size().height());
    // Wrapped code is as wide as the block; the rest scrolls when it is wider.
    scroll_.setExtents(viewport_.width(), wrap_ ? viewport_.width() : body.idealWidth());
    // Read after setExtents(), as the range depends on the new widths. The 8 units hold the track
    // of scrollTrack(), which is 5 high with 1 above it and 2 below.
    const qreal scrollRoom = scrollRange() > 0 ? 8 : 0;
    qreal bottom = header_.bottom() + bodyHeight + scrollRoom;
    footer_ = collapsed_ ? QRectF(frame.left(), bottom, frame.width(), footerHeight) : QRectF();
    if (collapsed_)
        bottom += footerHeight;
    frame_.setBottom(bottom);
    scrolled();

    buttons_.clear();
    // Buttons are placed from the right edge leftwards. With the frame's right at 600 and a copy
    // button 28 wide, copy spans 566 to 594, save 536 to 564, wrap 506 to 534 and preview 476 to
    // 504.
    qreal right = frame.right() - 6;
    const qreal top = header_.top() + (headerHeight - kButtonSide) / 2;
    // Described before it is measured, since the copied mark changes the label and so the width on
    // which the other buttons' places depend.
    describeCopyButton(copyButton_, copied(), true);
    const QSize copySize = copyButton_.naturalSize();
    right -= copySize.width();
    const QRectF copyRect(right, header_.top() + (headerHeight - copySize.height()) / 2, copySize.width(),
                          copySize.height());
    copyButton_.setRect(copyRect.toAlignedRect());
    buttons_.push_back({Action::copy, copyRect});
    for (Action action : {Action::save, Action::wrap, Action::preview}) {
        if (action == Action::preview && !preview_)
            continue;
        right -= kButtonSide + 2;
        buttons_.push_back({action, QRectF(right, top, kButtonSide, kButtonSide)});
    }
    // The whole footer is the click area, not just its text.
    if (collapsed_)
        buttons_.push_back({Action::toggleExpanded, footer_});
    return bottom - frame.top();
}

QPointF CodeBlockView::bodyOrigin() const { return viewport_.topLeft() - QPointF(scroll_.offset(), 0); }

void CodeBlockView::scrolled() { fades_.update(scroll_.offset(), 0, scroll_.range()); }

QRectF CodeBlockView::scrollTrack() const {
    return QRectF(viewport_.left(), viewport_.bottom() + bodyPadding + 1, viewport_.width(), 5);
}

// Answers from the last layout(); before the first one there are no buttons, so the result is
// none.
CodeBlockView::Action CodeBlockView::actionAt(QPointF point) const {
    for (const Button &button : buttons_)
        if (button.rect.contains(point))
            return button.action;
    return Action::none;
}

QString CodeBlockView::toolTipAt(QPointF point) const {
    const AppLocalizations &texts = AppLocalizations::current();
    switch (actionAt(point)) {
    case Action::preview:
        return texts.codePreviewInBrowser();
    case Action::wrap:
        return texts.codeWrapLongLines();
    case Action::save:
        return texts.codeSaveToFile();
    // Copy, the footer and empty space have no tool tip here.
    default:
        return {};
    }
}

void CodeBlockView::paintUnder(QPainter &painter, const ReplyMarkdownStyleSheet &sheet, Action hovered) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, frame_, sheet.codeBlockRadius, sheet.codeBlockFill, sheet.rule);
    painter.setPen(QPen(sheet.rule, 1));
    painter.drawLine(QPointF(frame_.left() + 1, header_.bottom() - 0.5),
                     QPointF(frame_.right() - 1, header_.bottom() - 0.5));

    const AppLocalizations &texts = AppLocalizations::current();
    qreal buttonsLeft = header_.right();
    // The footer's button starts at the frame's left edge, so counting it would leave the language
    // name no room.
    for (const Button &button : buttons_)
        if (button.action != Action::toggleExpanded)
            buttonsLeft = std::min(buttonsLeft, button.rect.left());
    const QFont label = labelFont();
    painter.setFont(label);
    painter.setPen(sheet.mutedText);
    // The name starts 14 from the left and ends 6 before the leftmost button. In a very narrow
    // block the width stops at 0 instead of turning negative.
    const QRectF labelRect(header_.left() + 14, header_.top(), std::max<qreal>(0, buttonsLeft - header_.left() - 20),
                           headerHeight);
    const QString name = language_.isEmpty() ? texts.codeLanguageFallback() : language_;
    painter.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(label).elidedText(name, Qt::ElideRight, labelRect.width()));

    for (const Button &button : buttons_) {
        // The copy control is left out because it paints its own hover look further down.
        if (button.action == hovered && button.action != Action::none && button.action != Action::copy) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(sheet.hover);
            // The footer's fill is inset at the sides and bottom to keep off the frame's outline.
            if (button.action == Action::toggleExpanded)
                painter.drawRect(button.rect.adjusted(1, 0, -1, -1));
            else
                painter.drawRoundedRect(button.rect, 6, 6);
        }
        const QRectF icon(button.rect.left() + (kButtonSide - kIconSide) / 2, button.rect.center().y() - kIconSide / 2,
                          kIconSide, kIconSide);
        switch (button.action) {
        case Action::preview:
            AppIcons::paint(painter, icon, kPreviewIcon, sheet.mutedText);
            break;
        case Action::wrap:
            // Drawn after the hover fill, so a switched-on wrap button keeps its background under
            // the pointer.
            if (wrap_) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(sheet.inlineCodeBackground);
                painter.drawRoundedRect(button.rect, 6, 6);
            }
            AppIcons::paint(painter, icon, AppIcons::wrapText, wrap_ ? sheet.codeColor : sheet.mutedText);
            break;
        case Action::save:
            AppIcons::paint(painter, icon, AppIcons::save, sheet.mutedText);
            break;
        case Action::copy: {
            // The transcript's copy control, drawn hovered while the pointer is over it.
            PaintedButton shown = copyButton_;
            // Described again because the mark may have changed since the last layout(). The
            // changes go to a copy, so copyButton_ itself does not stay hovered.
            describeCopyButton(shown, copied(), true);
            shown.action = [] {};
            if (hovered == Action::copy)
                shown.hover(shown.rect().center());
            shown.paint(painter);
            break;
        }
        case Action::toggleExpanded: {
            painter.setPen(QPen(sheet.rule, 1));
            painter.drawLine(QPointF(footer_.left() + 1, footer_.top() + 0.5),
                             QPointF(footer_.right() - 1, footer_.top() + 0.5));
            // The count comes from the whole code, not from the shortened text on show.
            const QString text = expanded_ ? texts.codeShowLess() : texts.codeShowAllLines(codeLineCount(code_));
            const QFont font = footerFont();
            const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
            // Centres icon, gap and text as one group: a text 100 wide makes a group of 122, which
            // starts 61 left of the middle.
            const qreal left = footer_.center().x() - (kIconSide + 6 + textWidth) / 2;
            AppIcons::paint(painter, QRectF(left, footer_.center().y() - kIconSide / 2, kIconSide, kIconSide),
                            expanded_ ? AppIcons::arrowUp : AppIcons::arrowDown, sheet.mutedText);
            painter.setFont(font);
            painter.setPen(sheet.mutedText);
            painter.drawText(QRectF(left + kIconSide + 6, footer_.top(), textWidth + 2, footerHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
        case Action::none:
            break;
        }
    }
    painter.restore();
}

void CodeBlockView::paintOver(QPainter &painter, const ReplyMarkdownStyleSheet &sheet) const {
    // Code that fits its viewport has nothing out of sight, so it gets neither fades nor a bar.
    if (scrollRange() <= 0)
        return;
    painter.save();
    // Fades at the edges where code runs on out of sight, over the padding and the text.
    const QRectF strip(frame_.left() + 1, viewport_.top() - bodyPadding, frame_.width() - 2,
                       viewport_.height() + 2 * bodyPadding);
    fades_.paint(painter, strip, sheet.codeBlockFill);
    scroll_.paintThumb(painter, scrollTrack());
    painter.restore();
}

}  // namespace pelto
