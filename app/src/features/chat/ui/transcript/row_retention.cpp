/*
 * Queues row numbers by creation and hands back the oldest once the limit is passed.
 */
#include "features/chat/ui/transcript/row_retention.h"

#include <algorithm>

namespace pelto {

std::optional<qsizetype> RowRetention::created(qsizetype row) {
    // Taking the row out first avoids duplicates and moves a repeated row to the newest end.
    disposed(row);
    rows_.push_back(row);
    if (rows_.size() <= limit_)
        return std::nullopt;
    const qsizetype oldest = rows_.front();
    rows_.pop_front();
    return oldest;
}

void RowRetention::disposed(qsizetype row) {
    const auto found = std::find(rows_.begin(), rows_.end(), row);
    if (found != rows_.end())
        rows_.erase(found);
}

void RowRetention::removed(qsizetype first, qsizetype count) {
    std::erase_if(rows_, [&](qsizetype row) { return row >= first && row < first + count; });
    // Keeps numbers matching the rows: after removing 2 rows from 5, row 8 becomes 6.
    for (qsizetype &row : rows_)
        if (row >= first + count)
            row -= count;
}

bool RowRetention::kept(qsizetype row) const { return std::find(rows_.begin(), rows_.end(), row) != rows_.end(); }

}  // namespace pelto
