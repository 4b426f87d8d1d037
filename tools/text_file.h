#pragma once

#include <QString>

namespace pelto::tools_program {

// A UTF-8 text file's text, a byte-order mark kept; throws AppError with one sentence when the path is
// a folder, missing, unreadable, larger than 64 MiB, binary or not UTF-8.
QString readTextFile(const QString &path);

}  // namespace pelto::tools_program
