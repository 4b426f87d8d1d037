#pragma once
// One subagent the model started in the background, as the chat state, the check and stop tools
// and the chat's views see it. Immutable: every change is a new record.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/tool_call.h"

namespace pelto::runtime {

enum class BackgroundAgentStatus { running, completed, failed, stopped };

QString backgroundAgentStatusName(BackgroundAgentStatus status);

struct BackgroundAgent {
    QString agentId;  // "agent-N"
    QString description;
    QString subagentType;
    ToolCall call;  // the call that started it, kept up to date while it runs
    QDateTime startedAt;
    BackgroundAgentStatus status = BackgroundAgentStatus::running;
    std::optional<Json> result;
    std::optional<QDateTime> endedAt;
    bool delivered = false;
    bool stoppedByModel = false;  // such an agent has no report to deliver

    QString tool() const;  // "task" or "explore"
    QStringList changedFiles() const;
    qint64 toolUses() const;
    // Ended, not yet handed to the model, and not stopped by it.
    bool hasReport() const;
    // What the check and stop tools answer the model; the result's keys only once it has ended.
    Json toJson() const;

    bool operator==(const BackgroundAgent &) const = default;
};

// The output of a task or explore call whose subagent went on in the background.
Json backgroundStartedOutput(const QString &agentId);
// Whether a tool output is such a start.
bool isBackgroundStart(const Json &output);
// The user turn that hands one agent's report to the model.
QString backgroundReportPrompt(const BackgroundAgent &agent);

// A copy of the call carrying the agent's subagent file changes.
ToolCall withAgentChanges(const ToolCall &call, const BackgroundAgent &agent);
// The same round, offset and tool; then equal refs when either has one, else equal inputs as JSON
// text (so key order counts).
bool isSameCall(const ToolCall &first, const ToolCall &second);

}  // namespace pelto::runtime
