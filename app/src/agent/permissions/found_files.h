#pragma once
// Reading the files the app picks up on the project's or the user's behalf: instruction files and
// rule folders, skills, commands, subagents, output styles, hook and permission settings. Any of
// them may be a link that a repository committed (CLAUDE.md -> ~/.ssh/id_ed25519), whose text
// would go into a prompt unasked, so a file is read only when its real path stays inside the folder
// it was found in (the project, or the home folder for the user's own files) and neither its path
// nor its real path looks like a credential. Its reader leaves a refused file out with a logged
// sentence, as it does a file that cannot be read, and goes on with the others.

#include <QByteArray>
#include <QString>

namespace pelto {

// The file's first `largest` + 1 bytes at most, so the caller can tell a file that is too large.
// Throws RefusedFileError for a file that leads out of `folder`, looks secret or is not a regular
// file (a named pipe is refused, never waited on); FileSystemError when it cannot be read
// (osError ENOENT when it is missing).
QByteArray readFoundFile(const QString &path, const QString &folder, qint64 largest);

}  // namespace pelto
