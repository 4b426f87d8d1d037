/*
 * Lays out and paints the error box of a failed request and routes the pointer between its text
 * and its Retry button. heightForWidth computes the box, text and button rectangles that painting
 * and pointer handling then read, so it has to run first and again after a width change. The
 * button is asked before the text on a press or release, and the text works in its own
 * coordinates, so points and clips are shifted by the text's top left corner.
 */
#include "features/chat/ui/transcript/message_error_element.h"

#include <QPainter>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kErrorSpaceAbove = 16;
constexpr int kErrorPadding = 12;
constexpr int kErrorIcon = 20;
}  // namespace

// The text and button colours are taken from the theme current at construction, whereas paint
// looks up the box and icon colours each time.
MessageErrorElement::MessageErrorElement(const QString &error, std::function<void()> retry) {
    const ThemeData &theme = AppTheme::current();
    const TextStyle &body = theme.text(TextRole::bodyMedium);
    text_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{body.font, theme.scheme().onErrorContainer, 0, kMaxLines, true}, error);
    // As host, the row passes the text's repaint and layout requests on as its own.
    text_->setHost(this);
    retry_.label = AppLocalizations::current().transcriptRetry();
    retry_.font = theme.text(TextRole::labelLarge).font;
    retry_.color = theme.scheme().primary;
    retry_.action = std::move(retry);
}

void MessageErrorElement::retry() const {
    if (retry_.action)
        retry_.action();
}

int MessageErrorElement::heightForWidth(int width) {
    const QSize button = retry_.naturalSize();
    const int textLeft = kErrorPadding + kErrorIcon + kErrorPadding;
    // With width 400 and a button 60 wide, the text starts at 12 + 20 + 12 = 44 and gets 400 - 44
    // - 12 - 60 - 12 = 272. The lower bound of 1 keeps the width positive in a very narrow row.
    const int textWidth = std::max(1, width - textLeft - kErrorPadding - button.width() - kErrorPadding);
    const int textHeight = text_->heightForWidth(textWidth);
    // The tallest of text, button and icon sets the inner height, and the others are centred in
    // it. Text of 40 beside a button of 28 gives a box of 40 + 24 = 64, with the button 6 lower
    // than the text.
    const int inner = std::max({textHeight, button.height(), kErrorIcon});
    box_ = QRect(0, kErrorSpaceAbove, width, inner + 2 * kErrorPadding);
    textRect_ = QRect(textLeft, kErrorSpaceAbove + kErrorPadding + (inner - textHeight) / 2, textWidth, textHeight);
    retry_.setRect(QRect(QPoint(width - kErrorPadding - button.width(),
                                kErrorSpaceAbove + kErrorPadding + (inner - button.height()) / 2),
                         button));
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the height: a
    // box of 64 below the space of 16 makes 80.
    return box_.bottom() + 1;
}

void MessageErrorElement::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, box_, 12, withAlpha(theme.scheme().errorContainer, 0.5));
    AppIcons::paint(painter,
                    QRectF(kErrorPadding, box_.top() + (box_.height() - kErrorIcon) / 2.0, kErrorIcon, kErrorIcon),
                    TranscriptIcons::error, theme.scheme().error);
    painter.save();
    painter.translate(textRect_.topLeft());
    text_->paint(painter, clip.translated(-textRect_.topLeft()));
    painter.restore();
    retry_.paint(painter);
}

bool MessageErrorElement::mousePress(QMouseEvent &event, QPoint point) {
    if (retry_.press(point)) {
        requestRepaint();
        return true;
    }
    return textRect_.contains(point) && text_->mousePress(event, point - textRect_.topLeft());
}

bool MessageErrorElement::mouseMove(QMouseEvent &event, QPoint point) {
    if (retry_.hover(point))
        requestRepaint();
    // Unlike a press, a move reaches the text even outside its rectangle, which lets a selection
    // drag continue beyond the edge.
    return text_->mouseMove(event, point - textRect_.topLeft()) || retry_.contains(point);
}

bool MessageErrorElement::mouseRelease(QMouseEvent &event, QPoint point) {
    // A release after a press on Retry ends here even when the pointer has left the button; the
    // text never sees it.
    if (retry_.release(point)) {
        requestRepaint();
        return true;
    }
    return text_->mouseRelease(event, point - textRect_.topLeft());
}

void MessageErrorElement::mouseLeave() {
    if (retry_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> MessageErrorElement::cursorAt(QPoint point) const {
    if (retry_.contains(point))
        return Qt::PointingHandCursor;
    return textRect_.contains(point) ? text_->cursorAt(point - textRect_.topLeft()) : std::nullopt;
}

}  // namespace pelto
