#pragma once
// The applyPatch tool around the patch planner and writer: planning against the files on disk,
// the paths a patch input names (for permission checks and the chat's views), the problems each
// written file gained, and the tool function that plans, checks, writes and reports in one go.

#include "agent/llm/genkit/tool_registry.h"
#include "agent/tools/file_diagnostics.h"
#include "agent/tools/file_patch.h"
#include "shared/core/json.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto::tools {

// The files on disk as patch planning sees them, paths resolved against the chat's working folder.
class DiskPatchFiles : public PatchFiles {
public:
    explicit DiskPatchFiles(std::optional<QString> workingFolder) : workingFolder_(std::move(workingFolder)) {}

    QString resolve(const QString &path) const override;
    Kind kindOf(const QString &resolvedPath) const override;
    QString readText(const QString &resolvedPath) const override;
    QString missingFileMessage(const QString &resolvedPath) const override;

private:
    std::optional<QString> workingFolder_;
};

// The plan of a patch input against the files on disk, made on a worker thread. Throws
// FileToolError with the first fault; writes nothing.
QCoro::Task<PatchPlan> planPatch(Json input, std::optional<QString> workingFolder);

// The paths the input's patch names, as written, in patch order: each operation's path and, after
// an update that moves its file, the destination. Empty when there is no patch text or it is
// refused.
QStringList patchPaths(const Json &input);

// The patch result with each written file's entry (deletions aside) carrying the problems its
// change brought in. `before` holds the checks made before the writing, by path; a path without
// one counts as a file that had no problems. A result without "files" comes back unchanged.
QCoro::Task<Json> withPatchDiagnostics(Json result, QMap<QString, Diagnostics> before, FileChecker checker,
                                       std::optional<QString> workingFolder);

// The tool function of applyPatch called without a review. A refusal gives {"error": sentence}.
QCoro::Task<Json> applyPatch(Json input, genkit::ToolContext context);

}  // namespace pelto::tools
