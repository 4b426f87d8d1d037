#pragma once
// Whether a conflicted file still holds git's conflict markers: a line that begins "<<<<<<< " or
// ">>>>>>> ". Works on the file's bytes, so a file that is not UTF-8 is checked as well, and reads
// it in pieces, so its size does not matter.

#include <QString>

namespace pelto {

// False when the file cannot be read.
bool hasConflictMarkers(const QString &file);

}  // namespace pelto
