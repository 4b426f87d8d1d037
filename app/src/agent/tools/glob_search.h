#pragma once
// The agent's glob: the project's files whose relative paths match a glob pattern, sorted by path
// or newest first, less the files the user keeps from the agent (counted, never named). Answers
// with a result map or {"error": sentence}; never throws.

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/tools/search_scope.h"
#include "shared/core/json.h"
#include "shared/core/result.h"

namespace pelto::tools {

enum class GlobOrder { path, modified };

struct GlobRequest {
    QString pattern;
    std::optional<QString> path;
    GlobOrder order = GlobOrder::path;
    qint64 limit = kDefaultResultLimit;
    std::optional<QString> workingFolder;
    std::optional<ExclusionTest> exclusions;
    GitFileLister gitFiles;
};

// The request read from a tool call's input, with the fields the call context gives left empty; the
// failure is the sentence for the model when "pattern" is missing or blank.
Result<GlobRequest, QString> globRequestFromInput(const Json &input);

QCoro::Task<Json> globFiles(GlobRequest request);

// The glob tool's call: the input read as above, the files the user keeps from the agent taken from
// the read rules of the working folder's project and of the user.
QCoro::Task<Json> globForInput(Json input, std::optional<QString> workingFolder, GitFileLister gitFiles);

// `files` (relative to `folder`) newest first by modification time in whole milliseconds, equal
// times in path order; a file that no longer exists counts as time 0. The status queries leave
// the calling thread.
QCoro::Task<QStringList> sortByModified(QStringList files, QString folder);

}  // namespace pelto::tools
