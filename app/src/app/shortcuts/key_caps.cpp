/*
 * Draws the keys of one combination as a row of outlined boxes. The size hint and the painting
 * both measure a box with capWidth and the current theme's font, so the row fills the width it
 * asked for. A change to the gap or the box width has to reach both.
 */
#include "app/shortcuts/key_caps.h"

#include <QPainter>

#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr qreal kMinCap = 24;
constexpr qreal kCapHeight = 22;
constexpr qreal kCapGap = 4;
constexpr qreal kCapPadding = 6;
}  // namespace

KeyCaps::KeyCaps(QStringList labels, QWidget *parent) : QWidget(parent), labels_(std::move(labels)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The keys are painted, not held in child labels, so assistive tools get their text from this
    // name.
    setAccessibleName(labels_.join(QLatin1Char('+')));
}

QFont KeyCaps::font() const { return AppTheme::current().text(TextRole::labelMedium).font; }

qreal KeyCaps::capWidth(const QString &label) const {
    // A label 8 wide would need 8 + 12 = 20 and gets the minimum of 24; one 20 wide gets 32.
    return std::max(kMinCap, QFontMetricsF(font()).horizontalAdvance(label) + 2 * kCapPadding);
}

QSize KeyCaps::sizeHint() const {
    qreal width = 0;
    for (const QString &label : labels_)
        width += capWidth(label);
    // Three labels have two gaps, 8 in all. The lower bound of 0 keeps an empty list from a width
    // of -4.
    width += kCapGap * std::max<qsizetype>(0, labels_.size() - 1);
    return QSize(qCeil(width), qCeil(kCapHeight));
}

void KeyCaps::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme &scheme = AppTheme::current().scheme();
    painter.setFont(font());
    qreal x = 0;
    const qreal top = (height() - kCapHeight) / 2;
    for (const QString &label : labels_) {
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
        // under antialiasing and inside the box's width.
        const QRectF cap(x + 0.5, top + 0.5, capWidth(label) - 1, kCapHeight - 1);
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cap, 6, 6);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(cap, Qt::AlignCenter, label);
        x += capWidth(label) + kCapGap;
    }
}

}  // namespace pelto
