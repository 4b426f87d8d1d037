#pragma once
// Small integer ids for line texts, so that a line diff compares ints instead of strings: equal
// lines get the same id, given in order of first appearance. Each line is hashed once and compared
// only with the lines of the same hash, in a table sized once for all.

#include <cstdint>
#include <vector>

#include "agent/tools/line_diff.h"

namespace pelto::tools {

class LineIds {
public:
    // `lines`: how many lines will be asked about at most, to size the table.
    explicit LineIds(size_t lines);

    // The id of the line; the key must outlive this object.
    int idOf(const DiffKey &line);
    int count() const { return int(firsts_.size()); }

private:
    uint64_t hashOf(const DiffKey &line) const;

    size_t seed_;
    std::vector<int> slots_;  // id + 1, 0 for a free slot
    std::vector<const DiffKey *> firsts_;
    std::vector<uint64_t> hashes_;
};

}  // namespace pelto::tools
