#pragma once
// The hooks of one reply and the points at which the reply fires them. For one event it picks the
// hooks that apply, builds the event's input in the shape other agents' hooks expect, runs every
// picked hook side by side (a bash command, an HTTP POST or a question to a model) and combines
// their outcomes in hook order. A hook that fails is logged by its summary and otherwise ignored,
// unless it asks to block on failure at an event that may be blocked; a hook never throws out of
// an event.

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/hooks/agent_hook.h"
#include "agent/hooks/claude_tool_input.h"
#include "agent/hooks/hook_http.h"
#include "agent/hooks/hook_process.h"
#include "shared/core/app_error.h"
#include "shared/core/json.h"

namespace pelto::hooks {

// Raised by a model asker whose time-out passed.
class HookModelTimeoutError : public AppError {
public:
    using AppError::AppError;
};

struct ReplyHooks {
    using ProcessRunner = std::function<QCoro::Task<HookProcessResult>(HookProcessRequest)>;
    using Poster = std::function<QCoro::Task<HookPostResult>(QString url, QMap<QString, QString> headers, QString body,
                                                             std::chrono::milliseconds timeout)>;
    // (question, model name or none, time-out) to the answer's text; promptHookAsker makes the one
    // that asks the chat's models.
    using ModelAsker = std::function<QCoro::Task<QString>(QString question, std::optional<QString> model,
                                                          std::chrono::milliseconds timeout)>;

    QList<AgentHook> hooks;  // approved and runnable, in settings order
    std::optional<QString> cwd;
    QString sessionId;
    ProcessRunner runProcess = runHookProcess;
    Poster post = postHook;
    std::optional<ModelAsker> askModel;
    std::function<std::optional<QString>()> permissionMode;

    bool has(HookEvent event) const;

    QCoro::Task<HookOutcome> beforeTool(QString tool, Json input, std::optional<QString> toolUseId) const;
    QCoro::Task<HookOutcome> afterTool(QString tool, Json input, Json response, std::optional<QString> toolUseId,
                                       std::optional<qint64> durationMs) const;
    QCoro::Task<HookOutcome> afterToolFailure(QString tool, Json input, QString error, std::optional<QString> toolUseId,
                                              std::optional<qint64> durationMs) const;
    QCoro::Task<HookOutcome> atPermissionRequest(QString tool, Json input) const;
    // SessionStart first for a new session (its block is dropped), then UserPromptSubmit.
    QCoro::Task<HookOutcome> beforePrompt(QString prompt, bool newSession) const;
    QCoro::Task<HookOutcome> beforeCompact(QString trigger) const;
    QCoro::Task<HookOutcome> atSessionEnd(QString reason) const;
    QCoro::Task<HookOutcome> atStop(bool stopHookActive, std::optional<QString> lastAssistantMessage) const;
    QCoro::Task<HookOutcome> atSubagentStart(QString agentType, std::optional<QString> agentId) const;
    QCoro::Task<HookOutcome> atSubagentStop(QString agentType, std::optional<QString> agentId,
                                            std::optional<QString> report) const;
    QCoro::Task<HookOutcome> atIdle() const;
    QCoro::Task<HookOutcome> atPermissionPrompt(QString tool) const;

    // Picks, runs and combines the hooks of one event; `fields` follow the common ones in the input.
    QCoro::Task<HookOutcome> runAll(HookEvent event, std::optional<QString> target, Json fields) const;

    std::chrono::milliseconds timeoutOf(const AgentHook &hook) const;

private:
    struct RunResult {
        std::optional<QString> failure;
        std::optional<HookOutcome> outcome;
    };
    QCoro::Task<RunResult> runOne(AgentHook hook, HookEvent event, QString input) const;
    QCoro::Task<HookOutcome> notify(QString type, QString message, std::optional<QString> title) const;
};

}  // namespace pelto::hooks
