/*
 * Measures and paints the header of a tool card, and turns clicks on it into a tap or a change of
 * diff layout. The constructor builds the title and, if wanted, the layout button from inputs that
 * stay fixed afterwards. heightForWidth has to run before paint and the mouse methods, because it
 * stores the sizes and the button's place that they use. It reserves the same widths and gaps that
 * paint later uses up from the right edge, so a change to one needs the same change in the other.
 * Presses and releases are offered to the layout button first.
 */
#include "features/chat/ui/tool/tool_call_header.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/chat/ui/tool/tool_call_titles.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kHeaderPadX = 12;
constexpr int kHeaderPadY = 8;
constexpr int kHeaderIcon = 18;
constexpr int kHeaderIconGap = 10;
constexpr int kHeaderGap = 8;
constexpr int kHeaderTrailingGap = 6;
constexpr int kHeaderChevron = 18;
constexpr int kHeaderSpinner = 12;
// Also the least height of the content, with or without the button: a one-line title gives 28 + 2
// * 8 = 44.
constexpr int kHeaderLayoutButton = 28;

// Shared by statusWidth and paint. Measured in one font and painted in another, the status would
// not fit its space.
QFont headerStatusFont() { return AppTheme::current().text(TextRole::labelMedium).font; }

}  // namespace

void paintToolSpinner(QPainter &painter, const QRectF &rect, const QColor &color) {
    painter.save();
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
    // starts at the top and runs 270 degrees, leaving the upper right quarter open. The inset of 1
    // keeps the 1.5 wide stroke inside `rect`.
    painter.drawArc(rect.adjusted(1, 1, -1, -1), 90 * 16, 270 * 16);
    painter.restore();
}

ToolCallHeader::ToolCallHeader(ToolCallHeaderInputs inputs) : inputs_(std::move(inputs)) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    title_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{toolCallMonoFont(13), scheme.onSurface, 1.5, inputs_.wrapTitle ? 0 : 2, false}, inputs_.title);
    // Without a callback the button stays a default one, so painting, presses and hit tests check
    // the callback before they use it.
    if (inputs_.toggleDiffLayout)
        layoutButton_ = diffLayoutToggle(inputs_.diffLayout, inputs_.toggleDiffLayout);
}

// Width of the status and chevron together. A busy text 50 wide on a card that opens needs 50 + 12
// + 8 + 4 + 18 = 92; a bare check mark needs 16.
int ToolCallHeader::statusWidth() const {
    int width = 0;
    if (inputs_.status.text) {
        width = QFontMetrics(headerStatusFont()).horizontalAdvance(*inputs_.status.text);
        if (inputs_.status.busy)
            width += kHeaderSpinner + kHeaderGap;
    } else {
        width = 16;
    }
    // Asks whether a value is set, not whether it is true: a closed card has a chevron too.
    if (inputs_.expanded)
        width += 4 + kHeaderChevron;
    return width;
}

int ToolCallHeader::heightForWidth(int width) {
    // The inputs never change after construction, so the width alone decides whether the stored
    // height still holds.
    if (width == width_)
        return height_;
    width_ = width;
    int trailing = kHeaderGap + statusWidth();
    if (inputs_.counts)
        trailing += inputs_.counts->size().width() + kHeaderGap;
    if (inputs_.toggleDiffLayout)
        trailing += kHeaderLayoutButton + kHeaderTrailingGap;
    // The title gets what is left. At width 400 with only a check mark that is 400 - 24 - 18 - 10
    // - 24 = 324. The minimum of 40 keeps a very narrow card from passing on a zero or negative
    // width.
    titleWidth_ = std::max(40, width - 2 * kHeaderPadX - kHeaderIcon - kHeaderIconGap - trailing);
    const int titleHeight = title_->heightForWidth(titleWidth_);
    height_ = std::max(titleHeight, kHeaderLayoutButton) + 2 * kHeaderPadY;
    // Has to equal the value of `right` in paint at the moment the button is drawn.
    const int right = width - kHeaderPadX - statusWidth() - kHeaderGap;
    // Centres the button in at most 40 of the content's height, so it stays near the first lines
    // of a long title. Content 28 high puts it at 8, content 60 high at 8 + 12 / 2 = 14.
    if (inputs_.toggleDiffLayout)
        layoutButton_.setRect(QRect(right - kHeaderLayoutButton,
                                    kHeaderPadY + (std::min(height_ - 2 * kHeaderPadY, 40) - kHeaderLayoutButton) / 2,
                                    kHeaderLayoutButton, kHeaderLayoutButton));
    return height_;
}

void ToolCallHeader::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // Middle of the title's first line, from the font size 13 and line height 1.5 given in the
    // constructor: 8 + 20 / 2 = 18. Icon, status and counts line up with it however far the title
    // wraps.
    const int lineMiddle = kHeaderPadY + qRound(13 * 1.5) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcons::paint(painter, QRectF(kHeaderPadX, lineMiddle - kHeaderIcon / 2.0, kHeaderIcon, kHeaderIcon),
                    inputs_.icon, scheme.onSurfaceVariant);
    painter.save();
    painter.translate(kHeaderPadX + kHeaderIcon + kHeaderIconGap, kHeaderPadY);
    // The clip moves the opposite way to the painter, as the title expects it in its own
    // coordinates.
    title_->paint(painter, clip.translated(-(kHeaderPadX + kHeaderIcon + kHeaderIconGap), -kHeaderPadY));
    painter.restore();

    // `right` is the edge still free. Each part is drawn to the left of it and then moves it on,
    // so the order of these blocks is the order on screen.
    int right = width_ - kHeaderPadX;
    if (inputs_.expanded) {
        AppIcons::paint(
            painter, QRectF(right - kHeaderChevron, lineMiddle - kHeaderChevron / 2.0, kHeaderChevron, kHeaderChevron),
            *inputs_.expanded ? AppIcons::chevronUp : AppIcons::chevronDown, scheme.onSurfaceVariant);
        right -= kHeaderChevron + 4;
    }
    const ToolCallStatusMark &status = inputs_.status;
    if (!status.text) {
        AppIcons::paint(painter, QRectF(right - 16, lineMiddle - 8, 16, 16), AppIcons::check, scheme.primary);
        right -= 16;
    } else {
        const QFont font = headerStatusFont();
        const int textWidth = QFontMetrics(font).horizontalAdvance(*status.text);
        painter.setFont(font);
        painter.setPen(status.error ? scheme.error : scheme.onSurfaceVariant);
        painter.drawText(QRect(right - textWidth, lineMiddle - 10, textWidth, 20), Qt::AlignVCenter | Qt::AlignRight,
                         *status.text);
        right -= textWidth;
        if (status.busy) {
            // Moved before drawing, unlike the text, because the ring is placed by its left edge.
            right -= kHeaderGap + kHeaderSpinner;
            paintToolSpinner(painter, QRectF(right, lineMiddle - kHeaderSpinner / 2.0, kHeaderSpinner, kHeaderSpinner),
                             scheme.primary);
        }
    }
    right -= kHeaderGap;
    if (inputs_.toggleDiffLayout) {
        layoutButton_.paint(painter);
        right -= kHeaderLayoutButton + kHeaderTrailingGap;
    }
    if (inputs_.counts) {
        const QSize size = inputs_.counts->size();
        painter.save();
        painter.translate(right - size.width(), lineMiddle - size.height() / 2);
        inputs_.counts->paint(painter);
        painter.restore();
    }
    painter.restore();
}

bool ToolCallHeader::mousePress(QMouseEvent &, QPoint point) {
    if (inputs_.toggleDiffLayout && layoutButton_.press(point))
        return true;
    // Without a tap handler the press is not taken and is left to others.
    pressed_ = inputs_.onTap != nullptr;
    return pressed_;
}

bool ToolCallHeader::mouseMove(QMouseEvent &, QPoint point) {
    if (inputs_.toggleDiffLayout && layoutButton_.hover(point))
        requestRepaint();
    return false;
}

bool ToolCallHeader::mouseRelease(QMouseEvent &, QPoint point) {
    if (inputs_.toggleDiffLayout && layoutButton_.release(point))
        return true;
    // Clears the press before anything else, so one press gives at most one tap.
    if (!std::exchange(pressed_, false))
        return false;
    // Only the height is checked here. A release above or below the header gives no tap but still
    // counts as handled, since the press was taken.
    if (point.y() >= 0 && point.y() < height_ && inputs_.onTap)
        inputs_.onTap();
    return true;
}

void ToolCallHeader::mouseLeave() {
    // Leaving the header cancels a press, so a release afterwards does not tap.
    pressed_ = false;
    if (layoutButton_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> ToolCallHeader::cursorAt(QPoint point) const {
    if ((inputs_.toggleDiffLayout && layoutButton_.contains(point)) || inputs_.onTap)
        return Qt::PointingHandCursor;
    return std::nullopt;
}

QString ToolCallHeader::toolTipAt(QPoint point) const {
    return inputs_.toggleDiffLayout && layoutButton_.contains(point) ? layoutButton_.toolTip : QString();
}

}  // namespace pelto
