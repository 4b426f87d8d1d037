/*
 * Clips the character range to each laid-out line and turns the clipped ends into x positions,
 * leaving out lines the range doesn't reach.
 */
#include "shared/widgets/text_range_boxes.h"

#include <QTextLayout>
#include <algorithm>

namespace pelto {

std::vector<QRectF> textRangeBoxes(const QTextLayout &layout, qsizetype start, qsizetype end, QPointF origin) {
    std::vector<QRectF> boxes;
    const QPointF at = origin + layout.position();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qsizetype from = std::max<qsizetype>(start, line.textStart());
        const qsizetype to = std::min<qsizetype>(end, line.textStart() + line.textLength());
        if (from >= to)
            continue;
        // In right-to-left text the later character stands further left, so the two ends can come
        // out reversed and are swapped.
        qreal left = line.cursorToX(int(from));
        qreal right = line.cursorToX(int(to));
        if (left > right)
            std::swap(left, right);
        boxes.emplace_back(QRectF(left, line.y(), right - left, line.height()).translated(at));
    }
    return boxes;
}

}  // namespace pelto
