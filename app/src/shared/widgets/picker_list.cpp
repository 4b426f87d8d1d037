/*
 * Gives picker lists their common settings and paints the tinted backdrop behind a row, handing
 * back the rectangle the row's content should use.
 */
#include "shared/widgets/picker_list.h"

#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>

#include "shared/theme/app_theme.h"

namespace pelto {

void setUpPickerList(QListView &list) {
    list.setFrameShape(QFrame::NoFrame);
    list.setUniformItemSizes(true);
    list.setMouseTracking(true);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.viewport()->setAutoFillBackground(false);
}

QRect paintPickerRowBackdrop(QPainter &painter, const QStyleOptionViewItem &option) {
    const QRect row = option.rect.adjusted(4, 2, -4, -2);
    // Set before the test below, so the caller's painter is antialiased even for a row that gets
    // no backdrop.
    painter.setRenderHint(QPainter::Antialiasing);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        // A row both selected and hovered takes the stronger, selected tint.
        const bool selected = option.state & QStyle::State_Selected;
        AppTheme::paintContinuous(painter, QRectF(row), 8,
                                  withAlpha(AppTheme::current().scheme().onSurface, selected ? 0.10 : 0.06));
    }
    return row;
}

}  // namespace pelto
