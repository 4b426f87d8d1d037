/*
 * Flows items into centred rows, giving each item exactly its size hint. One routine, arrange,
 * both measures and places: heightForWidth runs it without touching the items and setGeometry runs
 * it for real, so the promised height and the actual rows agree. Contents margins are set to zero
 * and no calculation here reads them.
 */
#include "shared/widgets/centred_flow_layout.h"

#include <QWidget>

namespace pelto {

CentredFlowLayout::CentredFlowLayout(QWidget *parent, int spacing, int rowSpacing)
    : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them; a widget behind an item is not deleted with it. The
// loop ends when takeAt returns null on the empty list.
CentredFlowLayout::~CentredFlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CentredFlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *CentredFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

void CentredFlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The preferred size is a single row with every item in it.
QSize CentredFlowLayout::sizeHint() const {
    int width = 0, height = 0;
    for (QLayoutItem *item : items_) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width ? spacing_ : 0);
        height = std::max(height, hint.height());
    }
    return {width, height};
}

// In the narrowest case each item has a row of its own, so the widest one sets the minimum.
QSize CentredFlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int CentredFlowLayout::arrange(const QRect &rect, bool apply) const {
    // Break the items into rows first, then place each row centred.
    QList<QList<QLayoutItem *>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem *item : items_) {
        const int w = item->sizeHint().width();
        // An item wraps when it and the gap before it no longer fit. At width 100 with gaps of 8,
        // items of 50 and 40 share a row (98) and one of 30 starts the next (136). The first item
        // of a row is taken even if it is too wide, so no row stays empty.
        if (!rows.last().isEmpty() && rowWidth + spacing_ + w > rect.width()) {
            rows.append(QList<QLayoutItem *>());
            rowWidth = 0;
        }
        rowWidth += (rows.last().isEmpty() ? 0 : spacing_) + w;
        rows.last().append(item);
    }
    int y = rect.y();
    for (const auto &row : rows) {
        if (row.isEmpty())
            continue;
        int width = 0, height = 0;
        for (QLayoutItem *item : row) {
            width += item->sizeHint().width() + (width ? spacing_ : 0);
            height = std::max(height, item->sizeHint().height());
        }
        // A row wider than the rectangle starts at its left edge instead of left of it.
        int x = rect.x() + std::max(0, (rect.width() - width) / 2);
        for (QLayoutItem *item : row) {
            const QSize hint = item->sizeHint();
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2), hint));
            x += hint.width() + spacing_;
        }
        y += height + rowSpacing_;
    }
    // The gap added after the last row is taken off again: two rows of 20 with a gap of 8 give 48,
    // and no items give 0.
    return y - rect.y() - (items_.isEmpty() ? 0 : rowSpacing_);
}

}  // namespace pelto
