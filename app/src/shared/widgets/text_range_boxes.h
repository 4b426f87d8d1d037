#pragma once
// Where a run of characters of laid-out text stands: one box per line the run reaches, as tall as
// that line, so a hit test can tell a point over the run from a point merely nearest to it.

#include <QPointF>
#include <QRectF>
#include <vector>

class QTextLayout;

namespace pelto {

// Characters [start, end) of `layout`, drawn with its top-left corner at `origin`.
std::vector<QRectF> textRangeBoxes(const QTextLayout &layout, qsizetype start, qsizetype end, QPointF origin = {});

}  // namespace pelto
