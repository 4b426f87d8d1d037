#pragma once
// writeFile's side of a single-file change: the text a write plans (keeping a file's CRLF line
// endings), and writing a planned change with the result the model reads: the counts of the whole
// change and the changed lines numbered as readFile numbers them.

#include "agent/tools/file_change.h"
#include "shared/core/json.h"

#include <QString>
#include <optional>

namespace pelto::tools {

// The text writeFile puts in place of `oldText` (none for a new file): `content`, with its line
// feeds made CRLF when the old text used CRLF and the content has no carriage return of its own.
QString plannedWriteContent(const std::optional<QString> &oldText, const QString &content);

// The new side of each hunk of `diffText`, context included, as numbered lines of `newText`, hunks
// separated by "…", at most 50 entries; none when there are none.
std::optional<QString> changedLines(const QString &newText, const QString &diffText);

// Writes one planned change all or nothing and returns {path, created, linesAdded, linesRemoved,
// snippet}, or {"error": "Couldn't write <path>: <reason>"} when the file system refuses or the
// path now leads out of the working folder it was planned in (see confiningFolderFor). Blocks on
// the disk.
Json writeFileChangeSync(const FileChange &change, const std::optional<QString> &workingFolder = std::nullopt);

}  // namespace pelto::tools
