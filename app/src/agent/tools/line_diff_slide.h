#pragma once
// Where a shortest diff puts its changes when several places would do. Removing one of two equal
// lines, or adding a line next to a copy of itself, costs the same at either copy, and the search
// picks whichever it meets first; that can leave an added line above a kept one and the removed
// line it replaces below it. Here every run of changed lines of one side moves along the equal
// lines around it: to join the runs next to it, then to face the changes of the other side, else
// as far down as it goes. The hunks then read as people write them, removed lines right before
// the lines that replace them, as other diff programs show them. The script stays as short.

#include <span>
#include <vector>

#include "agent/tools/line_diff.h"

namespace pelto::tools {

// `oldChanged` and `newChanged` mark the removed and the added lines of a diff of `oldLines` and
// `newLines`; they are moved in place.
void slideChanges(std::span<const DiffKey> oldLines, std::span<const DiffKey> newLines, std::vector<char> &oldChanged,
                  std::vector<char> &newChanged);

}  // namespace pelto::tools
