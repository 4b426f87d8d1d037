#pragma once
// Writing a file so that readers only ever see its whole old or whole new content: the content goes
// to a temporary sibling that is then renamed over the target. The folder is opened once and every
// step works on that open folder, so a folder swapped for a link halfway cannot split a write
// between two places; a writer that must stay inside a folder names it, and a link on the way that
// leads out of it is refused.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

#include "shared/core/file_descriptor.h"

namespace pelto {

// The temporary sibling of `file`: "<file>.<pid>-<8 lower-case hex digits>.tmp", the digits from a
// cryptographically secure random source.
QString temporaryFileFor(const QString &file);

// Recognises the end of a temporary sibling's name, "\.\d+-[0-9a-f]{8}\.tmp$".
const QRegularExpression &temporarySuffix();

// Writes all of `bytes` to the open descriptor, carrying on after short writes and interruptions.
// Throws FileSystemError naming `path` with the system's reason; part of the bytes may be written.
void writeFully(int fd, const QByteArray &bytes, const QString &path);

// Writes `bytes` to `file` atomically; creates missing parent folders. A file that is replaced keeps
// its permission bits. The data is flushed to the
// disk before the rename and the folder is synced after it, so a finished write survives a power
// cut. Throws FileSystemError; the target then keeps its old content and no temporary is left.
// With `confinedTo`, the file's folder must really lie inside that folder (RefusedFileError, see
// openFolderInside).
void writeBytesAtomicallySync(const QString &file, const QByteArray &bytes, const QString &confinedTo = {});
void writeStringAtomicallySync(const QString &file, const QString &text, const QString &confinedTo = {});

// Removes `file` when it is there; a file already gone, or whose folder is gone or is a file, is
// fine. `confinedTo` as above. Throws FileSystemError.
void removeFileIfPresentSync(const QString &file, const QString &confinedTo = {});

// A write split in two for writers of many files: every temporary is written and flushed first,
// then all are renamed into place, then each folder is synced once. That costs one folder sync per
// folder instead of one per file, and nothing is replaced until every new content is on the disk.
struct StagedWrite {
    QString file;
    QString temporary;  // flushed to the disk, carrying the mode of the file it is to replace
    std::shared_ptr<const FileDescriptor> folder;  // the open folder holding both
};

// Creates missing parent folders and writes `bytes` to a flushed temporary sibling of `file`.
// `confinedTo` as above. Throws FileSystemError and leaves no temporary.
StagedWrite stageBytesSync(const QString &file, const QByteArray &bytes, const QString &confinedTo = {});
// Renames the temporary over the file; the caller syncs the folder. Throws FileSystemError and
// removes the temporary.
void commitStagedSync(const StagedWrite &staged);
// Removes a temporary that will not be committed.
void discardStaged(const StagedWrite &staged);
// Makes renames in `folder` durable; a folder that cannot be opened or synced is not an error of
// the writes, which have already happened.
void syncFolder(const QString &folder);

// The same off the UI thread; the task completes when the content is in place.
QCoro::Task<void> writeBytesAtomically(QString file, QByteArray bytes);
QCoro::Task<void> writeStringAtomically(QString file, QString text);

}  // namespace pelto
