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
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace pelto::tools {

// The folder a change of `path` must stay inside when it is written: the working folder when the
// path as planned lies in it, since a folder on the way may have become a link to elsewhere while
// the user looked at the change; empty for a path planned outside it, which the user saw as such.
QString confiningFolderFor(const QString &path, const std::optional<QString> &workingFolder);

// Writes the changes in order. Success gives {"files": [entry, ...]}, one entry per change except
// the deleted source of a move; a file-system failure gives {"error": sentence} after putting back
// the files already replaced, the sentence saying whether that worked. Other failures propagate.
// Each change stays inside its confiningFolderFor. Blocks on the disk: call it off the UI thread,
// or through writePatch.
Json writeChangesSync(const std::vector<FileChange> &changes,
                      const std::optional<QString> &workingFolder = std::nullopt);
QCoro::Task<Json> writePatch(std::vector<FileChange> changes, std::optional<QString> workingFolder = std::nullopt);

// Writes one change through a temporary sibling, or deletes the file (a file already gone is
// fine), inside its confiningFolderFor. Throws FileSystemError.
void writeChangeSync(const FileChange &change, const std::optional<QString> &workingFolder = std::nullopt);

// Puts each file back: a snapshot without text deletes the file when it exists, any other is
// written whole, inside its confiningFolderFor. The first file-system error stops it and is thrown.
void restoreSnapshotsSync(const std::vector<FileSnapshot> &snapshots,
                          const std::optional<QString> &workingFolder = std::nullopt);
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
