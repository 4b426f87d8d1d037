#pragma once
// Opening a file found in a folder, or the folder a file is to be written into, so that a link
// cannot take the open out of that folder. The file is first taken as a bare reference (nothing is
// read, and a named pipe or a device is not really opened), its kind and real path are checked on
// that reference, and only then is it opened for reading through the same reference, so a link
// swapped in between changes nothing. Opening never blocks: a named pipe is refused, not waited on.

#include <QByteArray>
#include <QString>

#include "shared/core/file_descriptor.h"
#include "shared/core/file_system_error.h"

namespace pelto {

// A file or folder left alone because of where it leads or what it is, not because the disk
// failed: readers of many files skip it with its sentence and go on with the others.
class RefusedFileError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
    void raise() const override { throw *this; }
    RefusedFileError *clone() const override { return new RefusedFileError(*this); }
};

// The regular file at `path` (links followed), open for reading. When `folder` is not empty the
// file's real path must lie inside the folder's real path. `realPath`, when given, receives the
// real path. Throws FileSystemError when the file cannot be reached (osError ENOENT when it is
// missing), RefusedFileError when it is no regular file or leads out of the folder.
FileDescriptor openFileInside(const QString &path, const QString &folder, QString *realPath = nullptr);

// At most `count` bytes from the file's current position; fewer only at its end. Throws
// FileSystemError naming `path` when a read fails.
QByteArray readUpTo(const FileDescriptor &file, qint64 count, const QString &path);

// The folder at `folder`, held open for creating, replacing and removing the names in it. With
// `create`, missing folders are made one level at a time. When `confinedTo` is not empty, `folder`
// must lie inside it as written, and every folder on the way down from it must really lie inside
// it too: a link that leads out of it is refused (RefusedFileError) rather than followed, and no
// folder is made outside. Throws FileSystemError when a folder is missing (without `create`) or
// cannot be opened or made.
FileDescriptor openFolderInside(const QString &folder, const QString &confinedTo, bool create);

}  // namespace pelto
