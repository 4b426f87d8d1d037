#pragma once
// The agent's listDirectory: one folder's entries, folders first and ending in "/", with the names
// git ignores marked. It reveals names only, so no exclusion applies. Answers with a result map or
// {"error": sentence}; never throws.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/tools/project_listing.h"
#include "shared/core/json.h"

namespace pelto::tools {

// Git's ignore test run in a given folder (see IgnoredNames).
using IgnoredNamesIn = std::function<QCoro::Task<QSet<QString>>(QString folder, QStringList names)>;

QCoro::Task<Json> listFolder(std::optional<QString> path, std::optional<QString> workingFolder,
                             IgnoredNamesIn ignoredIn);

// listFolder for a tool call's input: its "path" read as every search tool reads it (text that is
// not blank), anything else being the working folder.
QCoro::Task<Json> listFolderForInput(Json input, std::optional<QString> workingFolder, IgnoredNamesIn ignoredIn);

}  // namespace pelto::tools
