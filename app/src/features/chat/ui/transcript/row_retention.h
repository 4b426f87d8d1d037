#pragma once
// Which built rows keep their heavy parts (laid-out text, images) while scrolled out of view: the
// most recently created ones, up to a limit. Order is by creation, not by use, so scrolling back
// and forth over the same rows does not keep them at the cost of the newest.

#include <QtGlobal>
#include <deque>
#include <optional>

namespace pelto {

class RowRetention {
public:
    static constexpr std::size_t kLimit = 40;

    explicit RowRetention(std::size_t limit = kLimit) : limit_(limit) {}

    // Registers a newly created row; answers the row no longer kept, when the set overflowed.
    // A row created again (after it was disposed) counts as new.
    std::optional<qsizetype> created(qsizetype row);
    // The row's element is gone; it leaves the set.
    void disposed(qsizetype row);
    // Rows at or after `first` are gone; rows after them moved up by `count`.
    void removed(qsizetype first, qsizetype count);
    bool kept(qsizetype row) const;
    std::size_t size() const { return rows_.size(); }
    void clear() { rows_.clear(); }

private:
    std::size_t limit_;
    std::deque<qsizetype> rows_;  // oldest first
};

}  // namespace pelto
