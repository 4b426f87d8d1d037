#pragma once
// Writing the file changes of a plan (a patch, or the one change of writeFile and editFile) all or
// nothing: every new text is flushed to a temporary sibling before any file is replaced, then each
// temporary is renamed over its file, and when one replacement fails every file already replaced
// is put back as it was. Also the git-style diff text of a plan that the user reviews and its split
// into one diff per file.

#include "agent/tools/file_change.h"
#include "shared/core/json.h"
#include "shared/models/file_snapshot.h"

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

namespace pelto::tools {

// Writes the changes in order. Success gives {"files": [entry, ...]}, one entry per change except
// the deleted source of a move; a file-system failure gives {"error": sentence} after putting back
// the files already replaced, the sentence saying whether that worked. Other failures propagate.
// Blocks on the disk: call it off the UI thread, or through writePatch.
Json writeChangesSync(const std::vector<FileChange> &changes);
QCoro::Task<Json> writePatch(std::vector<FileChange> changes);

// Writes one change through a temporary sibling, or deletes the file (a file already gone is
// fine). Throws FileSystemError.
void writeChangeSync(const FileChange &change);

// Puts each file back: a snapshot without text deletes the file when it exists, any other is
// written whole. The first file-system error stops it and is thrown.
void restoreSnapshotsSync(const std::vector<FileSnapshot> &snapshots);
// The same off the caller's thread, for the chat's undo of file changes.
QCoro::Task<void> restoreSnapshots(std::vector<FileSnapshot> snapshots);

// The result entry of one written change: path, movedFrom, created, deleted and the added and
// removed line counts of the whole change, whatever length its shown diff text is cut to.
Json changeEntry(const FileChange &change);

// The review text of a plan: per change a "diff --git" header, the old and new file lines and the
// unified hunks, the changes joined with "\n" in plan order.
QString patchDiff(const std::vector<FileChange> &changes);

// One file's part of a review text.
struct PatchDiffFile {
    bool created = false;
    bool deleted = false;
    QString diff;  // the hunks; for a new file preceded by its "--- /dev/null" and "+++ " lines
    QString path;
    bool operator==(const PatchDiffFile &) const = default;
};

// The per-file parts of a text as patchDiff makes it, in text order; parts without a path line are
// skipped.
std::vector<PatchDiffFile> patchDiffFiles(const QString &diffText);

}  // namespace pelto::tools
