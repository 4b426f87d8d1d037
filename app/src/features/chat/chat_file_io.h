#pragma once
// The file operations of the conversation store, synchronous so that they run whole in a
// background worker: reading a chat file, appending a change record only where that is safe,
// rewriting atomically otherwise, and keeping damaged lines aside before a rewrite drops them.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "features/chat/chat_file_reader.h"

namespace pelto {

// A file's modification time in whole milliseconds (floored) and its size in bytes.
struct FileStamp {
    qint64 modified = 0;
    qint64 size = 0;
    bool operator==(const FileStamp &) const = default;
};

// Throws FileSystemError.
FileStamp fileStamp(const QString &path);

struct ListedFile {
    QString name;
    QString path;
    FileStamp stamp;
};

// The plain files in `folder` (through symbolic links) whose names end in `suffix`, in the order the
// folder lists them, each looked at once; a file that goes while the folder is read is left out.
// Throws FileSystemError when the folder can't be read or a file can't be looked at.
std::vector<ListedFile> listFiles(const QString &folder, QByteArrayView suffix);
// The whole file, with room after it for parsing in place; throws FileSystemError, also for a file
// past `limit` bytes.
QByteArray readWholeFile(const QString &path, qint64 limit);

// The bytes allocated after the end of `bytes`, which a parse may read past a line's end.
inline qsizetype spareAfter(const QByteArray &bytes) { return bytes.capacity() - bytes.size(); }

// The largest chat file the store reads.
inline constexpr qint64 chatFileLimit = qint64(2) << 30;

// The file's length when a record may be appended to it: it exists, is not empty, has the expected
// length (when one is given) and ends with a line feed, so the record starts a line of its own.
std::optional<qint64> appendableLength(const QString &path, std::optional<qint64> expectedLength);

// Appends `bytes` to the file and forces them to the disk. Throws FileSystemError with the system's
// reason, after cutting the file back to its old length.
void appendToFile(const QString &path, const QByteArray &bytes);

// A chat file write prepared on the UI thread: the change record to append when the file allows
// it and stays within its size bound, else the whole record.
struct ChatFileWrite {
    QString path;
    std::optional<QByteArray> change;  // none: there is no earlier state to append to
    std::optional<qint64> expectedLength;
    QByteArray metadata;
    // The whole list, kept by the caller: a long chat's list is not copied for a write that may only
    // append a change.
    const std::vector<QByteArray> *messages = nullptr;
};

struct ChatFileWritten {
    bool appended = false;
    qint64 length = 0;
    FileStamp stamp;
};

ChatFileWritten writeChatFile(const ChatFileWrite &write);

// Replaces the settings of a chat whose messages are not in memory: appended as a record when the
// file allows it, else the file is read and rewritten whole with the new settings (its damaged
// lines kept aside first). Throws FileSystemError or ChatFileError.
FileStamp writeChatMetadata(const QString &folder, const QString &id, const QByteArray &metadata, bool mayAppend);

// Keeps each damaged line of a chat's file in the store's folder for damaged lines, one file per
// distinct content, so that no rewrite of the chat loses it. Throws FileSystemError.
void keepDamagedLines(const QString &folder, const QString &id, const std::vector<DamagedLine> &damaged);

}  // namespace pelto
