/*
 * Draws a glyph and label button by hand in two looks, on top of QAbstractButton's click, key and
 * enabled handling. Hover events set a flag and request a repaint, and painting combines that flag
 * with the pressed and enabled states. The size hint and the painting share the same side, glyph
 * and gap measures, so a change to one must reach the other.
 */
#include "features/chat/ui/session/session_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "shared/theme/app_icons.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {

constexpr int kHeight = 32;
constexpr int kGlyph = 16;
// The text look's glyph lines up with the glyphs of the rows above it.
int sideOf(SessionButton::Look look) { return look == SessionButton::Look::text ? 8 : 12; }
constexpr int kGap = 8;
constexpr qreal kRadius = 8;

QFont labelFont() { return AppTheme::current().text(TextRole::labelLarge).font; }

}  // namespace

SessionButton::SessionButton(Look look, char16_t glyph, const QString &label, QWidget *parent)
    : QAbstractButton(parent), look_(look), glyph_(glyph) {
    setText(label);
    setAccessibleName(label);
    // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRadius", kRadius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SessionButton::sizeHint() const {
    const qreal label = QFontMetricsF(labelFont()).horizontalAdvance(text());
    const int side = sideOf(look_);
    // A label 100 wide gives 8 + 16 + 8 + 100 + 8 = 140 in the text look and 148 in the tonal one,
    // whose sides are 12.
    return {side + kGlyph + kGap + int(std::ceil(label)) + side, kHeight};
}

bool SessionButton::event(QEvent *event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        hovered_ = event->type() == QEvent::HoverEnter;
        update();
    }
    // The base class still gets the hover events, as they are noted here and not consumed.
    return QAbstractButton::event(event);
}

void SessionButton::paintEvent(QPaintEvent *) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor ink = look_ == Look::tonal ? scheme.onSecondaryContainer : scheme.primary;
    if (!enabled)
        ink = theme.interaction().disabledText;
    if (look_ == Look::tonal)
        AppTheme::paintContinuous(painter, QRectF(rect()), kRadius,
                                  enabled ? scheme.secondaryContainer : withAlpha(scheme.onSurface, 0.08));
    // Painted over the background but under glyph and label. Pressed wins over hovered, and the
    // enabled check keeps a disabled button flat even if the pointer was over it when it was
    // disabled.
    if (enabled && (hovered_ || isDown()))
        AppTheme::paintContinuous(painter, QRectF(rect()), kRadius, withAlpha(ink, isDown() ? 0.12 : 0.08));
    const int side = sideOf(look_);
    AppIcons::paint(painter, QRectF(side, (height() - kGlyph) / 2.0, kGlyph, kGlyph), glyph_, ink);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(QRect(side + kGlyph + kGap, 0, width() - side - kGlyph - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace pelto
