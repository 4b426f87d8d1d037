#pragma once
// Gathers the folder context a reply starts from. The pieces come from different files and
// programs and do not depend on each other, so they are read at the same time; a piece that fails
// is logged and left empty, since a reply without, say, its subagents is still worth having. The
// project's instructions are the exception: a reply that silently lost them could act against what
// the project asks, so their failure fails the whole context.

#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/runtime/folder_context.h"
#include "features/git/git_client.h"
#include "features/skills/skill_library.h"

namespace pelto {

// The context of `folder` (none: a chat without a project) with the user's home folder. `enabled`
// tells which skills are on; `approvedRules` holds the fingerprints of the project's widening
// rules the user approved; the git summary is read only when `withGitSummary` is set. `git` must
// outlive the task.
QCoro::Task<runtime::FolderContext> loadFolderContext(std::optional<QString> folder, const GitClient &git,
                                                      SkillFilter enabled, bool withGitSummary,
                                                      QSet<QString> approvedRules = {});

}  // namespace pelto
