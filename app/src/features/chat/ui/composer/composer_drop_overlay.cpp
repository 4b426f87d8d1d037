/*
 * Paints the cover in layers: a translucent tint, a dashed border over it, then a centred pill
 * with an icon and the hint text. The pill's width is worked out from the label in pillRect, and
 * paintEvent places the icon and text inside that rectangle using the same constants. Nothing is
 * cached, so each repaint follows the current theme and texts.
 */
#include "features/chat/ui/composer/composer_drop_overlay.h"

#include <QPainter>
#include <QPainterPath>

#include "l10n/composer_input_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr qreal kDropStroke = 1.5;
constexpr qreal kDropDash = 6;
constexpr qreal kDropDashEvery = 10;
constexpr int kDropIconSize = 18;
constexpr int kDropPillHeight = 36;
constexpr int kDropPillPadding = 14;
constexpr int kDropIconGap = 8;

QFont dropPillFont() {
    QFont font = AppTheme::current().text(TextRole::labelLarge).font;
    font.setWeight(QFont::Weight(AppTheme::textWeight(QFont::Medium, font.pixelSize())));
    return font;
}

}  // namespace

void DashedBorderPainter::paint(QPainter &painter, const QRectF &area) const {
    // A stroke is centred on its path, so moving in by half the pen, 0.75, keeps its outer edge
    // inside the area. The radius shrinks by the same amount, from 20 to 19.25, to keep the
    // corners parallel.
    const qreal inset = kDropStroke / 2;
    const QPainterPath outline =
        AppTheme::continuous(area.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius_ - inset));
    QPen pen(colour_, kDropStroke);
    pen.setCapStyle(Qt::FlatCap);
    // The pattern is counted in pen widths: dashes of 6 starting every 10, along the curves too, the
    // last one cut where the outline ends.
    pen.setDashPattern({kDropDash / kDropStroke, (kDropDashEvery - kDropDash) / kDropStroke});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

ComposerDropOverlay::ComposerDropOverlay(std::optional<QString> label, QWidget *parent)
    : QWidget(parent), label_(std::move(label)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QString ComposerDropOverlay::label() const { return label_.value_or(ComposerInputTexts::current().dropHint); }

QRectF ComposerDropOverlay::pillRect() const {
    const QFontMetricsF metrics(dropPillFont());
    // A label 100 wide gives 28 + 18 + 8 + 100 = 154. The limit leaves 8 pixels free on each side,
    // and never goes below zero in a very narrow widget.
    const qreal width =
        std::min<qreal>(kDropPillPadding * 2 + kDropIconSize + kDropIconGap + metrics.horizontalAdvance(label()),
                        std::max(0, this->width() - 16));
    return QRectF((this->width() - width) / 2, (height() - kDropPillHeight) / 2.0, width, kDropPillHeight);
}

void ComposerDropOverlay::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QRectF area = rect();
    // Falls back to the primary colour when the scheme sets no container colour.
    const QColor tint = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    painter.fillPath(AppTheme::continuous(area, kRadius), withAlpha(tint, 0.35));
    DashedBorderPainter(scheme.primary, kRadius).paint(painter, area);

    const QRectF pill = pillRect();
    painter.fillPath(AppTheme::continuous(pill, 999), withAlpha(scheme.surface, 0.92));
    const QRectF icon(pill.left() + kDropPillPadding, pill.center().y() - kDropIconSize / 2.0, kDropIconSize,
                      kDropIconSize);
    AppIcons::paint(painter, icon, AppIcons::attach, scheme.primary);
    const QFont font = dropPillFont();
    painter.setFont(font);
    painter.setPen(scheme.onSurface);
    // What remains of the pill after icon, gap and padding: exactly the label's width at full
    // size, less once the pill is limited, and then the text is elided.
    const QRectF text(icon.right() + kDropIconGap, pill.top(),
                      pill.right() - kDropPillPadding - icon.right() - kDropIconGap, pill.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(label(), Qt::ElideRight, text.width()));
}

}  // namespace pelto
