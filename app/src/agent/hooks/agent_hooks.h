#pragma once
// Which configured hooks may run for a project. Hooks from the user's own settings run without
// asking; hooks that come with a project's settings files run only once the user has approved
// them. An approval belongs to one hook's fingerprint in one folder, so a hook that changes asks
// again. The answers are kept in the preferences under "projectHookApprovals" as
// {"<folder>": {"<fingerprint>": true | false}} and survive restarts.

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/hooks/agent_hook.h"
#include "shared/core/json.h"
#include "shared/storage/preferences.h"

namespace pelto::hooks {

struct HookStatus {
    std::optional<bool> allowed;  // none: the user has not decided
    AgentHook hook;
};

class AgentHooks {
public:
    using Loader = std::function<QCoro::Task<QList<AgentHook>>(QString folder, std::optional<QString> userHome)>;

    AgentHooks(std::shared_ptr<Preferences> preferences, std::optional<QString> userHome, Loader loader);

    // Every hook of the folder with its status; a load that fails is logged and gives none.
    QCoro::Task<QList<HookStatus>> statuses(QString folder) const;
    // The hooks that may run in the folder: runnable, and from the user or approved.
    QCoro::Task<QList<AgentHook>> allowedFor(QString folder) const;
    // The runnable project hooks the user has not decided on yet.
    QCoro::Task<QList<AgentHook>> needingApproval(QString folder) const;
    // Stores the answer for each hook under the folder; other folders keep theirs.
    QCoro::Task<void> decide(QString folder, QList<AgentHook> hooks, bool allowed);

    // The whole stored object; unreadable values are logged and read as none.
    Json storedApprovals() const;

    static const QString key;

private:
    std::optional<bool> decisionFor(const Json &stored, const QString &folder, const AgentHook &hook) const;

    std::shared_ptr<Preferences> preferences_;
    std::optional<QString> userHome_;
    Loader loader_;
};

// What the user is shown when asked to approve a hook: everything it will run or send, so an HTTP
// hook shows its address, its headers and the environment variables it may put in them before
// anything is sent.
QString approvalText(const AgentHook &hook);

}  // namespace pelto::hooks
