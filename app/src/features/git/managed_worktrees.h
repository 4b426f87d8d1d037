#pragma once
// Every worktree the app made, for the settings screen: those that conversations record, and any
// folder left under the worktrees folder that none records, each with its repository, branch,
// number of changed files and the conversations that use it.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "shared/models/conversation.h"

namespace pelto {

class GitClient;

struct ManagedWorktree {
    QString path;                       // normalised
    std::optional<QString> repository;  // the main worktree's root
    std::optional<QString> branch;
    std::vector<Conversation> conversations;  // every one that records this worktree, in order
    std::optional<qint64> changedFiles;       // 0 when the folder is gone; none when git cannot read it
    bool exists = false;

    // Every conversation is archived (also when there are none).
    bool unused() const;
    // The repository's folder name (of the worktree's parent folder without a repository).
    QString repositoryName() const;
};

// Newest use first; a worktree without conversations after all others, ties by path.
QCoro::Task<std::vector<ManagedWorktree>> listManagedWorktrees(const GitClient &git,
                                                               std::vector<Conversation> conversations);

}  // namespace pelto
