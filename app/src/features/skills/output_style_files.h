#pragma once
// The user's output styles: Markdown files in the ".claude/output-styles" folders of the project and
// of the home folder. A project's style hides a user's style of the same name.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/output_style.h"

namespace pelto {

// The styles of one folder's Markdown files that have instructions, sorted by path; only files that
// really lie inside `boundary` (the project, or the home folder) are read.
std::vector<OutputStyle> outputStylesIn(const QString &folder, const QString &boundary);

// One style per name (ignoring case), the project's first, sorted by lower-case name.
std::vector<OutputStyle> loadOutputStylesSync(const std::optional<QString> &project,
                                              const std::optional<QString> &home);
QCoro::Task<std::vector<OutputStyle>> loadOutputStyles(std::optional<QString> project, std::optional<QString> home);

}  // namespace pelto
