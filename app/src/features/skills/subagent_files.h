#pragma once
// The subagents a chat can hand tasks to: the Markdown files of the ".claude/agents" folders of the
// project and of the user's home, the project's first, so a project can replace a user's subagent
// of the same name.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/subagent.h"

namespace pelto {

// The usable subagents below one agents folder, sorted by path; only files that really lie inside
// `boundary` (the project, or the home folder) are read.
std::vector<Subagent> subagentsIn(const QString &folder, const QString &boundary);

// One subagent of each name, the project's before the home's, sorted by name.
std::vector<Subagent> loadSubagentsSync(const QString &project, const std::optional<QString> &home);
QCoro::Task<std::vector<Subagent>> loadSubagents(QString project, std::optional<QString> home);

}  // namespace pelto
