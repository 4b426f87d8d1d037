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

QCoro::Task<Json> globFiles(GlobRequest request);

// `files` (relative to `folder`) newest first by modification time in whole milliseconds, equal
// times in path order; a file that no longer exists counts as time 0. The status queries leave
// the calling thread.
QCoro::Task<QStringList> sortByModified(QStringList files, QString folder);

}  // namespace pelto::tools
