/*
 * Lays out and paints the small parts of a reply and turns clicks on them into actions. Each view
 * takes its content in the constructor and has no setter for it, so different content means a new
 * view. Layout comes first: heightForWidth places the text, buttons and chips and stores their
 * rectangles, and paint and the pointer handlers then work from those. Coordinates are the view's
 * own, with the notice shifting points and clips again for the text block inside it.
 * CheckpointLine leaves pointer input to ButtonRowElement, while the other two handle it here.
 */
#include "features/chat/ui/message/model_message_parts.h"

#include <QFontMetrics>
#include <QPainter>

#include "features/chat/ui/message/message_icons.h"
#include "l10n/message_texts.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kCheckpointIcon = 14;
constexpr int kCheckpointGap = 8;
// Serves both as the padding inside the frame and as the gap between icon, text and button, so
// changing it moves all of them.
constexpr int kNoticePad = 12;
constexpr int kNoticeIcon = 18;
constexpr int kNoticeRadius = 12;
constexpr int kChipGap = 6;
constexpr int kChipPadX = 8;
constexpr int kChipPadY = 4;
constexpr int kChipNumberGap = 6;
constexpr int kChipRadius = 6;
constexpr int kSourcesHeadingGap = 6;

// A default-constructed QColor is invalid, so a scheme that sets no tertiary colour falls back to
// its secondary one.
QColor accentOf(const AppColorScheme &scheme) { return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary; }

}  // namespace

CheckpointLine::CheckpointLine(qint64 round, std::function<void(qint64)> restore) : round_(round) {
    const ThemeData &theme = AppTheme::current();
    const MessageTexts texts = MessageTexts::current();
    restore_.glyph = MessageIcons::restore;
    restore_.iconSize = 14;
    restore_.label = texts.restoreToHere();
    restore_.toolTip = texts.restoreToCheckpoint();
    restore_.font = theme.text(TextRole::labelMedium).font;
    restore_.color = theme.scheme().primary;
    // Without a callback the button is given no action at all, instead of one that would call an
    // empty std::function and throw.
    if (restore)
        restore_.action = [restore, round] { restore(round); };
}

int CheckpointLine::heightForWidth(int width) {
    width_ = width;
    const QSize button = restore_.naturalSize();
    // Flush right; in a width smaller than the button it starts at 0 and runs over the right edge
    // rather than getting a negative left.
    restore_.setRect(QRect(QPoint(std::max(0, width - button.width()), 0), button));
    return button.height();
}

// Everything is centred on the button's rectangle, which heightForWidth sets, so the line must be
// laid out before it is painted.
void CheckpointLine::paint(QPainter &painter, const QRect &) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QRect button = restore_.rect();
    const int middle = button.center().y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(0, middle - kCheckpointIcon / 2.0, kCheckpointIcon, kCheckpointIcon),
                    MessageIcons::checkpoint, scheme.onSurfaceVariant);
    const QFont font = theme.text(TextRole::labelMedium).font;
    const QString label = MessageTexts::current().checkpoint();
    const int labelLeft = kCheckpointIcon + kCheckpointGap;
    const int labelWidth = QFontMetrics(font).horizontalAdvance(label);
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRect(labelLeft, button.top(), labelWidth + 1, button.height()), Qt::AlignVCenter, label);
    const int ruleFrom = labelLeft + labelWidth + kCheckpointGap;
    const int ruleTo = button.left() - kCheckpointGap;
    // The rule takes what is left between label and button, less a gap on each side. In a narrow
    // view nothing is left and the rule is dropped, as its width would be negative.
    if (ruleTo > ruleFrom)
        painter.fillRect(QRect(ruleFrom, middle, ruleTo - ruleFrom, 1), theme.interaction().divider);
    painter.restore();
    restore_.paint(painter);
}

LimitNotice::LimitNotice(QString message, std::function<void()> action, char16_t glyph, bool showButton)
    : message_(std::move(message)), glyph_(glyph), showButton_(showButton) {
    const ThemeData &theme = AppTheme::current();
    const TextStyle &body = theme.text(TextRole::bodyMedium);
    // Built from the member, because the parameter was already moved from in the initializer list.
    text_ = std::make_unique<TextBlockElement>(TextBlockStyle{body.font, theme.scheme().onSurface, 1.45, 0, true},
                                               message_);
    // Makes the notice the text's host, so a repaint the text asks for is passed on, and a layout
    // request also resets width_ to -1 and so defeats the cached height.
    text_->setHost(this);
    button_.glyph = MessageIcons::play;
    button_.iconSize = 16;
    button_.label = MessageTexts::current().continueReply();
    button_.font = theme.text(TextRole::labelLarge).font;
    button_.color = theme.scheme().onSecondaryContainer;
    button_.fill = theme.scheme().secondaryContainer;
    // Has to be read before the next line moves the action away.
    button_.enabled = action != nullptr;
    button_.action = std::move(action);
}

int LimitNotice::heightForWidth(int width) {
    // A repeated width returns the stored height without measuring again; width_ starts at -1 so
    // that the first layout is always done.
    if (width == width_)
        return height_;
    width_ = width;
    // A default QSize is -1 by -1, so without a button its height never wins the maximum below,
    // and its width is left out by the showButton_ test.
    const QSize button = showButton_ ? button_.naturalSize() + QSize(8, 0) : QSize();
    const int textLeft = kNoticePad + kNoticeIcon + kNoticePad;
    // With a width of 400 and a button 100 wide, the text runs from 42 to 400 - 12 - 112 = 276,
    // which is 234 pixels.
    const int textRight = width - kNoticePad - (showButton_ ? button.width() + kNoticePad : 0);
    const int textHeight = text_->heightForWidth(std::max(1, textRight - textLeft));
    // The tallest of the three sets the height and the others are centred in it. Text of 20 beside
    // a button of 32 gives inner 32 and height 56, with the text at 12 + 6 = 18 and the button at
    // 12.
    const int inner = std::max({textHeight, button.height(), kNoticeIcon});
    height_ = inner + 2 * kNoticePad;
    textRect_ = QRect(textLeft, kNoticePad + (inner - textHeight) / 2, std::max(1, textRight - textLeft), textHeight);
    if (showButton_)
        button_.setRect(QRect(width - kNoticePad - button.width(), (height_ - button.height()) / 2, button.width(),
                              button.height()));
    return height_;
}

void LimitNotice::paint(QPainter &painter, const QRect &clip) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, QRectF(0, 0, width_, height_), kNoticeRadius, QColor(Qt::transparent),
                              scheme.outlineVariant);
    const QColor ink = glyph_ == MessageIcons::error ? scheme.error : scheme.onSurfaceVariant;
    AppIcons::paint(painter, QRectF(kNoticePad, (height_ - kNoticeIcon) / 2.0, kNoticeIcon, kNoticeIcon), glyph_, ink);
    painter.translate(textRect_.topLeft());
    // The painter now has its origin at the text's corner, so the clip is shifted by the same
    // amount the other way.
    text_->paint(painter, clip.translated(-textRect_.topLeft()));
    painter.restore();
    // Painted after the restore, since the button's rectangle is in the notice's coordinates and
    // not the text's.
    if (showButton_)
        button_.paint(painter);
}

bool LimitNotice::mousePress(QMouseEvent &event, QPoint point) {
    // The button is asked first; a press it does not take goes to the text.
    if (showButton_ && button_.press(point)) {
        requestRepaint();
        return true;
    }
    return text_->mousePress(event, point - textRect_.topLeft());
}

bool LimitNotice::mouseMove(QMouseEvent &event, QPoint point) {
    if (showButton_ && button_.hover(point))
        requestRepaint();
    // The text gets the move even when the pointer is over the button, and the point may lie
    // outside textRect_.
    return text_->mouseMove(event, point - textRect_.topLeft());
}

bool LimitNotice::mouseRelease(QMouseEvent &event, QPoint point) {
    if (showButton_ && button_.release(point))
        return true;
    return text_->mouseRelease(event, point - textRect_.topLeft());
}

bool LimitNotice::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    return text_->mouseDoubleClick(event, point - textRect_.topLeft());
}

void LimitNotice::mouseLeave() {
    if (button_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> LimitNotice::cursorAt(QPoint point) const {
    // A button that cannot be used answers with no cursor of its own and does not fall through to
    // the text.
    if (showButton_ && button_.contains(point))
        return button_.usable() ? std::optional(Qt::PointingHandCursor) : std::nullopt;
    return textRect_.contains(point) ? text_->cursorAt(point - textRect_.topLeft()) : std::nullopt;
}

SourcesView::SourcesView(std::vector<WebSource> sources, LinkOpener opener)
    : sources_(std::move(sources)), opener_(std::move(opener)) {}

int SourcesView::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    const ThemeData &theme = AppTheme::current();
    const QFontMetrics heading(theme.text(TextRole::labelMedium).font);
    const QFontMetrics chip(theme.text(TextRole::labelMedium).font);
    headingHeight_ = heading.height();
    const int chipHeight = chip.height() + 2 * kChipPadY;
    int x = 0;
    int y = headingHeight_ + kSourcesHeadingGap;
    chips_.clear();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const int number = chip.horizontalAdvance(QString::number(i + 1));
        // Long labels are capped here and elided when painted.
        const int label = std::min(kChipTextWidth, chip.horizontalAdvance(sources_[i].label()));
        // Two pixels of slack: advances are rounded, and a label that just fits must not be cut.
        const int w = std::min(width, 2 * kChipPadX + number + kChipNumberGap + label + 2);
        // A chip wraps only when something already stands in its row, so a chip as wide as the
        // view does not leave an empty row above it. With a width of 300 and chips of 131, the
        // second starts at 137 and ends at 268; the third would start at 274, so it moves down.
        if (x > 0 && x + w > width) {
            x = 0;
            y += chipHeight + kChipGap;
        }
        // One rectangle is stored per source in the same order, which lets chipAt's answer index
        // sources_ directly.
        chips_.push_back(QRect(x, y, w, chipHeight));
        x += w + kChipGap;
    }
    // y is the top of the last row, so one chip height completes the total.
    height_ = sources_.empty() ? headingHeight_ : y + chipHeight;
    return height_;
}

void SourcesView::paint(QPainter &painter, const QRect &) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QFont font = theme.text(TextRole::labelMedium).font;
    const QFontMetrics metrics(font);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(scheme.onSurfaceVariant);
    painter.drawText(QRect(0, 0, width_, headingHeight_), Qt::AlignVCenter | Qt::AlignLeft,
                     MessageTexts::current().sources());
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const QRect &chip = chips_[i];
        AppTheme::paintContinuous(painter, chip, kChipRadius,
                                  int(i) == hovered_ ? theme.interaction().hover : scheme.surfaceContainerHigh,
                                  scheme.outlineVariant);
        const QString number = QString::number(i + 1);
        const int numberWidth = metrics.horizontalAdvance(number);
        painter.setPen(accentOf(scheme));
        painter.drawText(QRect(chip.left() + kChipPadX, chip.top(), numberWidth + 1, chip.height()), Qt::AlignVCenter,
                         number);
        const int labelLeft = chip.left() + kChipPadX + numberWidth + kChipNumberGap;
        // QRect::right() is left + width - 1, hence the + 1. For a chip at 0 with a number 7 wide
        // and a label 100 wide, w is 131, the label starts at 21 and room is 130 - 8 - 21 + 1 =
        // 102: the label and its two pixels of slack.
        const int room = std::max(0, chip.right() - kChipPadX - labelLeft + 1);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRect(labelLeft, chip.top(), room, chip.height()), Qt::AlignVCenter,
                         metrics.elidedText(sources_[i].label(), Qt::ElideRight, room));
    }
    painter.restore();
}

int SourcesView::chipAt(QPoint point) const {
    for (std::size_t i = 0; i < chips_.size(); ++i)
        if (chips_[i].contains(point))
            return int(i);
    return -1;
}

bool SourcesView::mousePress(QMouseEvent &, QPoint point) {
    // A press in a gap stores -1, which also clears a press left over from before.
    pressed_ = chipAt(point);
    return pressed_ >= 0;
}

bool SourcesView::mouseMove(QMouseEvent &, QPoint point) {
    const int over = chipAt(point);
    // The exchange stores the new chip and compares it with the old one, so moves within one chip
    // cause no repaint.
    if (over != std::exchange(hovered_, over))
        requestRepaint();
    return over >= 0;
}

bool SourcesView::mouseRelease(QMouseEvent &, QPoint point) {
    // The press is cleared before the link is opened, so one press opens at most one link.
    const int pressed = std::exchange(pressed_, -1);
    if (pressed < 0)
        return false;
    // Releasing over another chip or a gap opens nothing, yet the release still counts as handled
    // because the press was taken here.
    if (pressed == chipAt(point))
        openReplyLink(sources_[std::size_t(pressed)].url, opener_);
    return true;
}

void SourcesView::mouseLeave() {
    // A press whose pointer left the view is dropped, so coming back and releasing does not open
    // the link.
    pressed_ = -1;
    if (std::exchange(hovered_, -1) >= 0)
        requestRepaint();
}

std::optional<Qt::CursorShape> SourcesView::cursorAt(QPoint point) const {
    return chipAt(point) >= 0 ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

QString SourcesView::toolTipAt(QPoint point) const {
    const int chip = chipAt(point);
    return chip >= 0 ? sources_[std::size_t(chip)].url : QString();
}

}  // namespace pelto
