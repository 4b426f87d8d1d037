#pragma once
// The session panel's "Environment" card: which agent and model write the chat's replies, the
// computer, the folder (opened by a tap, its path copied by the hover action) and, when the folder's
// git status is known, the branch with its commits to push and pull and whether the chat works in a
// worktree of its own. The remote access row joins it with remote access.

#include <QString>
#include <functional>
#include <optional>

#include "agent/external/external_agent.h"
#include "features/chat/ui/session/session_section_content.h"
#include "shared/models/ai_settings.h"

namespace pelto {

struct BranchFacts {
    std::optional<QString> branch;  // none: a detached HEAD
    qint64 ahead = 0;
    qint64 behind = 0;

    bool operator==(const BranchFacts &) const = default;
};

struct EnvironmentInputs {
    std::optional<QString> agentLabel;
    QString hostName;  // as read from the system; shown without ".local"
    std::optional<QString> folder;
    std::optional<BranchFacts> git;  // none while the status is unknown
    bool worktree = false;
    bool canOpenFolder = false;
    bool canShowChanges = false;

    bool operator==(const EnvironmentInputs &) const = default;
};

struct EnvironmentActions {
    std::function<void()> openFolder;
    std::function<void()> showChanges;
    // Puts `text` on the clipboard and says `done` in a toast.
    std::function<void(const QString &text, const QString &done)> copy;
};

// The app's own agent reads "Pelto · " and its model's name (none while the settings are unknown);
// an outside agent its label. `settings` are those switched to the chat's model.
std::optional<QString> sessionAgentLabel(const std::optional<ExternalAgent> &agent, const AiSettings *settings);

SessionSectionContent buildEnvironment(const EnvironmentInputs &inputs, const EnvironmentActions &actions);

}  // namespace pelto
