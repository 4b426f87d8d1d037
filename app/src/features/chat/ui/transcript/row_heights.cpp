/*
 * Keeps row heights in an array beside a Fenwick tree of partial sums, where node i covers as many
 * rows as the lowest set bit of i, ending at row i - 1. Height changes have to reach both. append
 * counts on the unused node 0 that resize creates.
 */
#include "features/chat/ui/transcript/row_heights.h"

#include <algorithm>
#include <bit>

namespace pelto {

void RowHeights::rebuild() {
    const std::size_t n = heights_.size();
    tree_.assign(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        tree_[i] += heights_[i - 1];
        // The expression isolates the lowest set bit: 6 gives 2, so node 6 covers rows 4 and 5 and
        // feeds node 8.
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            tree_[parent] += tree_[i];
    }
}

void RowHeights::resize(qsizetype count, qreal height) {
    heights_.assign(std::size_t(count), height);
    rebuild();
}

void RowHeights::set(qsizetype row, qreal height) {
    const qreal delta = height - heights_[std::size_t(row)];
    if (delta == 0)
        return;
    heights_[std::size_t(row)] = height;
    for (std::size_t i = std::size_t(row) + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

void RowHeights::append(qreal height) {
    heights_.push_back(height);
    // A new Fenwick node covers the rows its lowest bit spans; summing them from the others keeps it
    // logarithmic.
    const std::size_t i = heights_.size();
    const std::size_t span = i & (~i + 1);
    qreal sum = height;
    // For the eighth row this adds nodes 7, 6 and 4, which together cover the seven rows before
    // it.
    for (std::size_t step = 1; step < span; step <<= 1)
        sum += tree_[i - step];
    tree_.push_back(sum);
}

// The remaining nodes sum only rows before the cut, so they stay right.
void RowHeights::truncate(qsizetype first) {
    if (first >= count())
        return;
    heights_.resize(std::size_t(std::max<qsizetype>(first, 0)));
    tree_.resize(heights_.size() + 1);
}

qreal RowHeights::offsetOf(qsizetype row) const {
    qreal sum = 0;
    for (std::size_t i = std::size_t(std::clamp<qsizetype>(row, 0, count())); i > 0; i -= i & (~i + 1))
        sum += tree_[i];
    return sum;
}

qsizetype RowHeights::rowAt(qreal offset) const {
    if (heights_.empty())
        return -1;
    // Walk down the tree: the largest prefix whose sum stays at or below the offset.
    std::size_t position = 0;
    qreal remaining = offset;
    // With heights 10, 20 and 30, offset 30 passes node 2 and gives row 2: a boundary belongs to
    // the row below it.
    for (std::size_t step = std::bit_floor(heights_.size()); step > 0; step >>= 1) {
        const std::size_t next = position + step;
        if (next < tree_.size() && tree_[next] <= remaining) {
            position = next;
            remaining -= tree_[next];
        }
    }
    return std::clamp<qsizetype>(qsizetype(position), 0, count() - 1);
}

}  // namespace pelto
