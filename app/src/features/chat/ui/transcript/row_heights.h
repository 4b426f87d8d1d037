#pragma once
// The heights of a transcript's rows, measured or estimated, with the offset of any row and the row
// at any offset in logarithmic time, so scrolling and a streamed token cost the same in a chat of
// ten rows as in one of ten thousand.

#include <QtGlobal>
#include <vector>

namespace pelto {

class RowHeights {
public:
    void resize(qsizetype count, qreal height);
    qsizetype count() const { return qsizetype(heights_.size()); }
    qreal height(qsizetype row) const { return heights_[std::size_t(row)]; }
    void set(qsizetype row, qreal height);
    void append(qreal height);
    // Drops the rows from `first` on.
    void truncate(qsizetype first);
    // The top of `row`; `count()` gives the total.
    qreal offsetOf(qsizetype row) const;
    qreal total() const { return offsetOf(count()); }
    // The row whose span holds `offset`, clamped to the rows; -1 without rows.
    qsizetype rowAt(qreal offset) const;

private:
    void rebuild();

    std::vector<qreal> heights_;
    std::vector<qreal> tree_;  // Fenwick sums, 1-based
};

}  // namespace pelto
