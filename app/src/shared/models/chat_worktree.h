#pragma once
// The git worktree made for a chat.

#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto {

struct ChatWorktree {
    QString repository;  // the folder of the repository's main worktree
    QString path;        // the worktree's folder
    QString branch;
    std::optional<QString> base;  // the branch the worktree was made from

    Json toJson() const;
    static ChatWorktree fromJson(const Json &json);

    bool operator==(const ChatWorktree &) const = default;
};

}  // namespace pelto
