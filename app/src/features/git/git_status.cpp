/*
 * Answers questions about a status value by going through its file list or fields afresh on each
 * call, with nothing cached.
 */
#include "features/git/git_status.h"

#include <algorithm>

namespace pelto {

// A file without a count, such as a binary one, adds 0.
qint64 GitStatus::additions() const {
    qint64 sum = 0;
    for (const GitFileChange &file : files)
        sum += file.additions.value_or(0);
    return sum;
}

qint64 GitStatus::deletions() const {
    qint64 sum = 0;
    for (const GitFileChange &file : files)
        sum += file.deletions.value_or(0);
    return sum;
}

std::vector<GitFileChange> GitStatus::conflicts() const {
    std::vector<GitFileChange> found;
    std::copy_if(files.begin(), files.end(), std::back_inserter(found),
                 [](const GitFileChange &file) { return file.status == GitFileStatus::conflicted; });
    return found;
}

bool GitStatus::hasStaged() const {
    return std::any_of(files.begin(), files.end(), [](const GitFileChange &file) { return file.staged; });
}

// A branch without an upstream can be pushed even with ahead at 0; with an upstream, ahead must be
// at least 1.
bool GitStatus::canPush() const { return !remotes.isEmpty() && branch && hasHead && (!upstream || ahead > 0); }

}  // namespace pelto
