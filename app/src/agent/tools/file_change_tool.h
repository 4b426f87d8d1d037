#pragma once
// writeFile and editFile as one change of one file: planning the call into a FileChange without
// touching the disk, writing a planned change, and the tool function that does both with the
// problems the change brought in. Planning and writing are apart so that a review can sit between
// them for as long as the user takes; a planned change is a plain value and stays valid.

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/file_change.h"
#include "shared/core/json.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

// The change a writeFile or editFile call would make, read from disk now. Throws FileToolError
// with the sentence for the model; writes nothing.
FileChange planFileChangeSync(const QString &toolName, const Json &input, const std::optional<QString> &workingFolder);
// The same on a worker thread, so a slow disk or a long loose match never holds up the caller.
QCoro::Task<FileChange> planFileChange(QString toolName, Json input, std::optional<QString> workingFolder);

// Writes a planned change off the caller's thread: {path, created, linesAdded, linesRemoved,
// snippet}, or {"error": "Couldn't write ..."} when the file system refuses or the path now leads
// out of the working folder it was planned in.
QCoro::Task<Json> writeFileChange(FileChange change, std::optional<QString> workingFolder);

// The tool function of writeFile and editFile called without a review: plans, checks the file
// before, writes, and adds the problems the change brought in. A refusal gives {"error": sentence}.
QCoro::Task<Json> changeFile(QString toolName, Json input, genkit::ToolContext context);

}  // namespace pelto::tools
