/*
 * Measures and draws a to-do count as "done/total". Measuring and painting take their text and
 * style from the same two helpers, so a box as wide as the measured width holds what is drawn.
 */
#include "features/chat/ui/sidebar/todo_count.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "shared/theme/app_theme.h"
#include "shared/theme/tabular_text.h"

namespace pelto {

namespace {

TextStyle countStyle() {
    TextStyle style = AppTheme::current().text(TextRole::labelSmall);
    style.color = AppTheme::current().scheme().onSurfaceVariant;
    style.tabularFigures = true;
    return style;
}

}  // namespace

QString TodoCount::text(const SidebarTodoProgress &progress) {
    return QStringLiteral("%1/%2").arg(progress.done).arg(progress.total);
}

int TodoCount::width(const SidebarTodoProgress &progress) {
    // Rounded up, since cutting 17.2 to 17 would leave the text too little room.
    return int(std::ceil(TabularText(countStyle()).width(text(progress))));
}

void TodoCount::paint(QPainter &painter, const QRect &box, const SidebarTodoProgress &progress) {
    const TabularText tabular(countStyle());
    const QFontMetricsF metrics(tabular.font());
    // Text is placed by its baseline: a box at 10 that is 20 high, with a font 14 high and an
    // ascent of 11, gives 10 + 3 + 11 = 24.
    const qreal baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    painter.save();
    tabular.draw(painter, QPointF(box.left(), baseline), text(progress));
    painter.restore();
}

}  // namespace pelto
