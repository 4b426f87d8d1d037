#pragma once
// The short git summary an agent gets about the chat's repository when a conversation starts:
// branch, main branch, the uncommitted changes (which it must leave alone unless asked) and the
// last commits. It is a snapshot, and says so, so the model runs `git status` when it needs to
// know how things stand later.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "features/git/git_client.h"
#include "features/git/git_snapshot.h"

namespace pelto {

// The summary as the prompt block "<git-status>…</git-status>".
QString gitSnapshotPrompt(const GitSnapshot &snapshot);

// The summary of the repository `folder` is in; none without a folder, when not wanted, outside a
// repository, or when git fails (logged).
QCoro::Task<std::optional<QString>> folderGitContext(std::optional<QString> folder, const GitClient &git, bool wanted);

}  // namespace pelto
