/*
 * Paints a number on a rounded chip that is sized to fit it. sizeHint and paintEvent share the
 * font and the padding of 7 at the sides and 1 above and below, so a change to one must be made in
 * the other.
 */
#include "shared/widgets/count_badge.h"

#include "shared/theme/app_theme.h"

#include <QPainter>

namespace pelto {

namespace {
QFont badgeFont() { return AppTheme::current().text(TextRole::labelSmall).font; }
}  // namespace

CountBadge::CountBadge(int count, QWidget *parent) : QWidget(parent), count_(count) {
    // Layouts keep the chip at its size hint, neither stretching nor squeezing it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CountBadge::setCount(int count) {
    count_ = count;
    // A count with more or fewer digits changes the size hint, so the layout must ask again.
    updateGeometry();
    update();
}

QSize CountBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // Tabular figures: every digit takes the width of the widest one, so counts don't jitter.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    const QString text = QString::number(count_);
    int width = 0;
    for (QChar c : text)
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    // The 14 and 2 are the padding of both sides together. If the widest digit takes 7, a count of
    // 128 is 21 + 14 = 35 wide, and so is 111.
    return {width + 14, metrics.height() + 2};
}

void CountBadge::paintEvent(QPaintEvent *) {
    const AppColorScheme &s = AppTheme::current().scheme();
    QPainter p(this);
    AppTheme::paintContinuous(p, QRectF(rect()), 6, s.surfaceContainerHighest);
    p.setFont(badgeFont());
    p.setPen(s.onSurfaceVariant);
    p.drawText(rect().adjusted(7, 1, -7, -1), Qt::AlignCenter, QString::number(count_));
}

}  // namespace pelto
