#pragma once
// The routines every file tool shares: resolving a path argument, reading a file's text with the
// refusals the model is told, the "Did you mean" sentence for a missing file, and the text hash on
// which read tracking rests. A file is read whole only up to `largestWholeText` bytes; windows of
// larger files are streamed (file_window.h), so no tool holds a huge file in memory.

#include "agent/tools/file_change.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <optional>

namespace pelto::tools {

// Files larger than this are refused by readText; a window of them can still be read.
inline constexpr qint64 largestWholeText = 16 * 1024 * 1024;

// The absolute, normalised path of a tool's path argument: "~" and "~/" name the home folder, a
// relative path is taken from the working folder, else the home folder, else the current folder.
QString resolvePath(const QString &path, const std::optional<QString> &workingFolder);

// The lower-cased text after the last "." of the last segment, empty when the segment has no "."
// or only a leading one (".env" and "Makefile" have no extension).
QString extensionOf(const QString &path);

// The MIME type of an image the model can take as it is, by extension; none for anything else.
std::optional<QString> imageMimeTypeOf(const QString &path);

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString textHash(const QString &text);

// The hash of the file's current text, computed while streaming; none when readText would refuse
// it for anything but its size.
std::optional<QString> fileTextHash(const QString &path);

// The file's text, unchanged; throws FileToolError: a folder, a missing file, unreadable bytes,
// more than `largestWholeText` bytes, a zero byte, or bytes that are not UTF-8.
QString readText(const QString &path);

// Returns when a file exists at the path, else throws FileToolError.
void requireFile(const QString &path);

// Opens `file` on the regular file at the path for reading. The open never waits: a named pipe, a
// socket or a device is refused (FileToolError), even one swapped in after requireFile looked.
void openForReading(QFile &file, const QString &path);

// "<path> doesn't exist.", with up to three similar names of the nearest existing folder.
QString missingFileMessage(const QString &path);

// The refusal for a path that is a folder, a special file (a named pipe, a device) or holds
// nothing; none when a regular file is there.
std::optional<QString> notAFileMessage(const QString &path);

// The path to new hash (none when the file is gone) of each file that no longer matches its hash.
QMap<QString, std::optional<QString>> filesChangedSince(const QMap<QString, std::optional<QString>> &hashes);

// Throws FileToolError unless the change is based on the text the model last saw.
void checkFileWasRead(const FileChange &change, const QMap<QString, QString> &seenFiles);

// True when the file still holds the change's old text (or is still missing for a new file).
bool isUnchangedSincePlanned(const FileChange &change);

}  // namespace pelto::tools
