/*
 * Picks the added and removed colours for a light or dark scheme and draws the counts badge with
 * them. size and paint use the same two texts, font and gap, so a change to one must be made in
 * the other or the drawing no longer fits the measured size.
 */
#include "features/git/diff_colors.h"

#include <QFontMetrics>
#include <QPainter>

#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

constexpr int kDiffBadgeGap = 4;

}  // namespace

DiffColors diffColors(const AppColorScheme &scheme) {
    if (scheme.dark)
        return {QColor(0x3F, 0xB9, 0x50), QColor(0xF8, 0x51, 0x49)};
    return {QColor(0x1A, 0x7F, 0x37), QColor(0xCF, 0x22, 0x2E)};
}

DiffCountsBadge::DiffCountsBadge(qint64 added, qint64 removed) : added_(added), removed_(removed) {}

QString DiffCountsBadge::addedText() const {
    // Counts of 0 and 0 give "+0", so the badge is not blank; 0 and 5 leave this part out and show
    // only the removed count.
    return added_ > 0 || removed_ == 0 ? u'+' + QString::number(added_) : QString();
}

QString DiffCountsBadge::removedText() const {
    return removed_ > 0 ? u'\u2212' + QString::number(removed_) : QString();
}

QFont DiffCountsBadge::font() const {
    const QFont label = AppTheme::current().text(TextRole::labelMedium).font;
    // QFont reports a pixel size of -1 when the size was set in points, hence the fallback to 12.
    QFont font = monospaceFont(label.pixelSize() > 0 ? label.pixelSize() : 12);
    font.setWeight(label.weight());
    return font;
}

QSize DiffCountsBadge::size() const {
    const QFontMetrics metrics(font());
    const QString plus = addedText();
    const QString minus = removedText();
    int width = metrics.horizontalAdvance(plus) + metrics.horizontalAdvance(minus);
    if (!plus.isEmpty() && !minus.isEmpty())
        width += kDiffBadgeGap;
    return {width, metrics.height()};
}

void DiffCountsBadge::paint(QPainter &painter) const {
    const DiffColors colors = diffColors(AppTheme::current().scheme());
    const QFont badgeFont = font();
    const QFontMetrics metrics(badgeFont);
    painter.save();
    painter.setFont(badgeFont);
    int left = 0;
    if (const QString plus = addedText(); !plus.isEmpty()) {
        painter.setPen(colors.added);
        // drawText takes the baseline, so the ascent as y puts the top of the text at the origin.
        painter.drawText(QPoint(left, metrics.ascent()), plus);
        // The gap is added even if nothing follows, which is harmless: left is used again only for
        // the removed count.
        left += metrics.horizontalAdvance(plus) + kDiffBadgeGap;
    }
    if (const QString minus = removedText(); !minus.isEmpty()) {
        painter.setPen(colors.removed);
        painter.drawText(QPoint(left, metrics.ascent()), minus);
    }
    painter.restore();
}

}  // namespace pelto
