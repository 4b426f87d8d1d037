/*
 * Measures and paints a card made of stacked parts and passes input on to them, and supplies the
 * heading and footer parts such a card uses. Measuring has to come first: heightForWidth stores
 * the width, height and positions that painting, partOrigin and the button's hit tests rely on.
 * The frame talks to its column in inner coordinates, one pixel in from the left and kMargin + 1
 * down. A new note, waiting state or enabled state asks only for a repaint, because the measured
 * heights don't take them into account.
 */
#include "features/chat/ui/plan/panel_frame.h"

#include <QPainter>

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kFrameRadius = 12;
constexpr int kFrameHeadingTop = 12;
constexpr int kFrameHeadingLine = 20;
constexpr int kFrameHeadingBottom = 6;
constexpr int kFrameIcon = 18;
constexpr int kFrameIconGap = 8;
constexpr int kFrameNoteGap = 8;
constexpr int kFrameFooterPadY = 10;
constexpr int kFrameFooterGap = 12;
constexpr int kFrameFooterButtonExtra = 8;

QFont headingFont() { return AppTheme::current().text(TextRole::titleSmall).font; }
QFont noteFont() { return AppTheme::current().text(TextRole::bodySmall).font; }

}  // namespace

// The frame hosts its own column, so a part's request for a repaint or a new layout arrives here
// and is raised again as the frame's own.
PanelFrame::PanelFrame() { column_.setHost(this); }

PanelFrame::~PanelFrame() = default;

void PanelFrame::setWaiting(bool waiting) {
    if (waiting_ == waiting)
        return;
    waiting_ = waiting;
    requestRepaint();
}

QPoint PanelFrame::partOrigin(std::size_t index) const { return inner() + QPoint(0, column_.topOf(index)); }

int PanelFrame::heightForWidth(int width) {
    // elementNeedsLayout sets width_ back to -1, so a part that changed its height is measured
    // again even when the card's width stays the same.
    if (width == width_)
        return height_;
    width_ = width;
    // The column gets the width less one outline pixel on each side, and at least 1. The outline
    // and both outer margins are then added to its height: a column 100 high gives 100 + 2 + 16 =
    // 118.
    height_ = column_.heightForWidth(std::max(1, width - 2)) + 2 + 2 * kMargin;
    return height_;
}

void PanelFrame::paint(QPainter &painter, const QRect &clip) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.save();
    // The half pixels put the outline on pixel centres, which keeps it sharp under antialiasing.
    // With a height of 118 it runs from y 8.5 to 109.5, leaving kMargin free above and below.
    const QRectF frame(0.5, kMargin + 0.5, width_ - 1, height_ - 2 * kMargin - 1);
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, frame, kFrameRadius, scheme.surfaceContainerLowest,
                              waiting_ ? scheme.primary : scheme.outlineVariant);
    // Keeps parts that fill their whole rectangle from painting over the rounded corners.
    // IntersectClip narrows the clip the caller may have set instead of replacing it.
    painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kFrameRadius), Qt::IntersectClip);
    painter.translate(inner());
    // The clip has to move opposite to the painter, so that the column sees it in its own
    // coordinates.
    column_.paint(painter, clip.translated(-inner()));
    painter.restore();
}

PanelHeading::PanelHeading(char16_t icon, QString title, QString note)
    : icon_(icon), title_(std::move(title)), note_(std::move(note)) {}

void PanelHeading::setNote(const QString &note) {
    if (note == note_)
        return;
    note_ = note;
    requestRepaint();
}

// The height is 12 + 20 + 6 = 38 at every width, because long text is elided and never wraps. The
// width is kept only for paint.
int PanelHeading::heightForWidth(int width) {
    width_ = width;
    return kFrameHeadingTop + kFrameHeadingLine + kFrameHeadingBottom;
}

void PanelHeading::paint(QPainter &painter, const QRect &) {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int middle = kFrameHeadingTop + kFrameHeadingLine / 2;
    int x = PanelFrame::kPadX;
    AppIcons::paint(painter, QRectF(x, middle - kFrameIcon / 2.0, kFrameIcon, kFrameIcon), icon_,
                    scheme.onSurfaceVariant);
    x += kFrameIcon + kFrameIconGap;
    // The text may run from x 40 (14 + 18 + 8) to this edge. In a 300 wide heading that is 40 to
    // 286, so the title can take 246 pixels.
    const int right = width_ - PanelFrame::kPadX;
    const QFont font = headingFont();
    const QFontMetrics metrics(font);
    const QString title = metrics.elidedText(title_, Qt::ElideRight, std::max(0, right - x));
    painter.setFont(font);
    painter.setPen(scheme.onSurface);
    painter.drawText(QRect(x, kFrameHeadingTop, right - x, kFrameHeadingLine), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The note starts after the title as drawn, so the title has first claim on the room. A title
    // that fills the line pushes x past the right edge and the note is left out.
    x += metrics.horizontalAdvance(title) + kFrameNoteGap;
    if (!note_.isEmpty() && x < right) {
        const QFont small = noteFont();
        painter.setFont(small);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(x, kFrameHeadingTop, right - x, kFrameHeadingLine), Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(small).elidedText(note_, Qt::ElideRight, right - x));
    }
    painter.restore();
}

PanelFooter::PanelFooter(QString hint, char16_t icon, QString label, std::function<void()> action) {
    const ThemeData &theme = AppTheme::current();
    hint_ = std::make_unique<TextBlockElement>(
        TextBlockStyle{theme.text(TextRole::bodySmall).font, theme.scheme().onSurfaceVariant, 1.4, 0, false},
        std::move(hint));
    button_.glyph = icon;
    button_.iconSize = 16;
    button_.label = std::move(label);
    button_.font = theme.text(TextRole::labelLarge).font;
    button_.action = std::move(action);
    styleButton();
}

// Fill and text colour depend on button_.enabled, so this has to run after each change of that
// flag.
void PanelFooter::styleButton() {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    // A button that can't be used yet keeps its shape but gives up the accent.
    button_.fill = button_.enabled ? scheme.primary : withAlpha(scheme.onSurface, 0.08);
    button_.color = button_.enabled ? scheme.onPrimary : theme.interaction().disabledText;
}

void PanelFooter::setEnabled(bool enabled) {
    if (button_.enabled == enabled)
        return;
    button_.enabled = enabled;
    styleButton();
    requestRepaint();
}

int PanelFooter::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    const int inner = std::max(1, width - 2 * PanelFrame::kPadX);
    const QSize natural = button_.naturalSize();
    // The button is widened by 8 on each side but never beyond the inner width, so a narrow card
    // can't push it out past the padding.
    const QSize size(std::min(inner, natural.width() + 2 * kFrameFooterButtonExtra), natural.height());
    const int top = 1 + kFrameFooterPadY;
    const int besideWidth = inner - size.width() - kFrameFooterGap;
    const int hintNatural = QFontMetrics(AppTheme::current().text(TextRole::bodySmall).font).horizontalAdvance(hint());
    // The hint sits beside the button if it fits there on one line, or if it has at least 160
    // pixels to wrap in. At width 400 with a 150 wide button, 372 - 150 - 12 = 210 remain, enough
    // for any hint. At width 300 only 110 remain, so a hint 90 wide still fits beside it while one
    // 200 wide goes above.
    if (besideWidth >= std::min(hintNatural + 2, 160)) {
        // The hint beside the button, centred on it.
        const int hintHeight = hint_->heightForWidth(besideWidth);
        const int line = std::max(hintHeight, size.height());
        hintAt_ = QPoint(PanelFrame::kPadX, top + (line - hintHeight) / 2);
        button_.setRect(
            QRect(QPoint(width - PanelFrame::kPadX - size.width(), top + (line - size.height()) / 2), size));
        height_ = top + line + kFrameFooterPadY;
    } else {
        const int hintHeight = hint_->heightForWidth(inner);
        hintAt_ = QPoint(PanelFrame::kPadX, top);
        button_.setRect(QRect(QPoint(width - PanelFrame::kPadX - size.width(), top + hintHeight + 8), size));
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a hint 36 high
        // and a button 32 high, the button covers rows 55 to 86 and the footer is 97 high.
        height_ = button_.rect().bottom() + 1 + kFrameFooterPadY;
    }
    return height_;
}

void PanelFooter::paint(QPainter &painter, const QRect &clip) {
    painter.fillRect(QRect(0, 0, width_, 1), AppTheme::current().scheme().outlineVariant);
    // The painter is moved for the hint alone. The button's rectangle is already in footer
    // coordinates, so the move is undone before it is painted.
    painter.save();
    painter.translate(hintAt_);
    hint_->paint(painter, clip.translated(-hintAt_));
    painter.restore();
    button_.paint(painter);
}

bool PanelFooter::mousePress(QMouseEvent &, QPoint point) {
    if (!button_.press(point))
        return false;
    requestRepaint();
    return true;
}

// Returns false even when the hover state changed; the change only leads to a repaint.
bool PanelFooter::mouseMove(QMouseEvent &, QPoint point) {
    if (button_.hover(point))
        requestRepaint();
    return false;
}

bool PanelFooter::mouseRelease(QMouseEvent &, QPoint point) {
    if (!button_.release(point))
        return false;
    requestRepaint();
    return true;
}

void PanelFooter::mouseLeave() {
    if (button_.leave())
        requestRepaint();
}

std::optional<Qt::CursorShape> PanelFooter::cursorAt(QPoint point) const {
    return button_.contains(point) && button_.usable() ? std::optional(Qt::PointingHandCursor) : std::nullopt;
}

}  // namespace pelto
