#pragma once
// Reading the files that agents keep in project and home folders. Those folders are often shared
// with dotfile managers that link skills and commands in from elsewhere, so listings follow links,
// yet a recursive listing must end on a link back to an ancestor and must not wander out of the
// folder it was asked about through a linked sub-folder, and a file is read only when it really
// lies inside the folder it was found in (readFoundFile). Each failure names the file, so the
// caller can log one sentence and go on with the other files.

#include <QString>
#include <QStringList>

#include "shared/core/app_error.h"
#include "shared/core/file_inside_folder.h"

namespace pelto {

// A file whose bytes are not UTF-8 text.
class NotUtf8Error : public AppError {
public:
    explicit NotUtf8Error(const QString &path) : AppError(path + QStringLiteral(" isn't UTF-8 text")), path_(path) {}
    const QString &path() const { return path_; }

private:
    QString path_;
};

// The file's text decoded as strict UTF-8, when it really lies inside `folder` (the project, or the
// home folder for the user's own files; empty for the user's own settings, which stay wherever the
// user keeps them). Throws RefusedFileError when it leads out of the folder or
// looks secret, FileSystemError when it cannot be read or is larger than 4 MiB (these files are
// prompts, never that big), NotUtf8Error for other bytes.
QString readAgentFile(const QString &path, const QString &folder);

// The entries of one folder (links followed), sorted by path; hidden entries included. Throws
// FileSystemError when the folder cannot be listed.
QStringList folderEntries(const QString &folder);

// Every file below `root` (links followed), sorted by path. A linked folder is descended into only
// when its real location is inside the root's and has not been listed yet. Throws FileSystemError
// when a folder cannot be listed.
QStringList filesBelow(const QString &root);

// readAgentFile for a file that opens with front matter, logging what of it could not be read.
QString readFrontMatterFile(const QString &path, const QString &folder);

// Logs "Skipped <path>: <reason>." for a file left out for where it leads or what it is.
void logRefusedFile(const RefusedFileError &refused);

// Logs a sentence naming the file for each part of its front matter that could not be read.
void logFrontMatterProblems(const QString &path, const QString &text);

// The file's last path segment without its last three characters (".md" in any case).
QString withoutMdEnding(const QString &path);

}  // namespace pelto
