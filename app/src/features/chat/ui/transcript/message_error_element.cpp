#include "features/chat/ui/transcript/message_error_element.h"

#include <QPainter>

#include "features/chat/ui/transcript/transcript_icons.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kSpaceAbove = 16;
constexpr int kPadding = 12;
constexpr int kIcon = 20;
}  // namespace

MessageErrorElement::MessageErrorElement(const QString &error, std::function<void()> retry) {
    const ThemeData &theme = AppTheme::current();
    const TextStyle &body = theme.text(TextRole::bodyMedium);
    text_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{body.font, theme.scheme().onErrorContainer, 0, kMaxLines, true}, error);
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
    const int textLeft = kPadding + kIcon + kPadding;
    const int textWidth = std::max(1, width - textLeft - kPadding - button.width() - kPadding);
    const int textHeight = text_->heightForWidth(textWidth);
    const int inner = std::max({textHeight, button.height(), kIcon});
    box_ = QRect(0, kSpaceAbove, width, inner + 2 * kPadding);
    textRect_ = QRect(textLeft, kSpaceAbove + kPadding + (inner - textHeight) / 2, textWidth, textHeight);
    retry_.setRect(QRect(
        QPoint(width - kPadding - button.width(), kSpaceAbove + kPadding + (inner - button.height()) / 2), button));
    return box_.bottom() + 1;
}

void MessageErrorElement::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, box_, 12, withAlpha(theme.scheme().errorContainer, 0.5));
    AppIcons::paint(painter, QRectF(kPadding, box_.top() + (box_.height() - kIcon) / 2.0, kIcon, kIcon),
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
    return text_->mouseMove(event, point - textRect_.topLeft()) || retry_.contains(point);
}

bool MessageErrorElement::mouseRelease(QMouseEvent &event, QPoint point) {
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
