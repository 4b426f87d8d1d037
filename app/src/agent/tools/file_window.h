#pragma once
// A numbered window of a text file, read in one streaming pass: the file is checked for zero bytes
// and UTF-8 throughout and its lines are counted, but only the lines of the window are kept, each
// cut to a bounded length, so a window of a log of any size costs little memory.

#include "shared/core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelto::tools {

// Files larger than this are not read at all, not even a window of them.
inline constexpr qint64 largestWindowedFile = qint64(2) * 1024 * 1024 * 1024;

struct WindowRequest {
    qint64 offset = 1;  // first line wanted, from 1; clamped
    qint64 limit = 0;   // lines wanted; 0 or less means the default
};

struct TextScan {
    qint64 totalLines = 0;
    qint64 startLine = 1;
    QStringList lines;  // the window, each numbered and cut
    bool linesCut = false;
    QByteArray sha256;  // of the whole file's bytes, when asked for
};

// Scans the file once; throws FileToolError with the same refusals as readText, the size limit
// being `largestWindowedFile`. Hashing is left out unless asked for, since it costs more than
// the scan itself.
TextScan scanTextFile(const QString &path, const WindowRequest &window, bool withHash = false);

// The readFile result for a text file: path, content, startLine, endLine, totalLines and the
// optional truncated, linesCut and note.
Json textWindowResult(const QString &path, const WindowRequest &window);

}  // namespace pelto::tools
