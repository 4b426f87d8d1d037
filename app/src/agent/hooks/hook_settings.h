#pragma once
// Reading the hooks that the user configured in their coding-agent settings files: the user's own
// "~/.claude/settings.json" and a project's ".claude/settings.json" and ".claude/settings.local.json".
// Every handler becomes an `AgentHook`; one we cannot run keeps a problem text saying why, so the
// hooks list can show it, and never runs.

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/hooks/agent_hook.h"
#include "shared/core/app_error.h"

namespace pelto::hooks {

class HookSettingsError : public AppError {
public:
    using AppError::AppError;
};

// The hooks of one settings file's text; throws HookSettingsError when the text is not JSON.
QList<AgentHook> parseClaudeHooks(const QByteArray &text, HookScope scope, const QString &source);

// The hooks of a project folder, the user's first. Files that are missing are skipped; one that
// cannot be read or parsed is logged and skipped. The files are read off the calling thread.
QCoro::Task<QList<AgentHook>> loadAgentHooks(QString folder, std::optional<QString> userHome);

}  // namespace pelto::hooks
