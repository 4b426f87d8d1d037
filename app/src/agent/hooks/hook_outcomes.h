#pragma once
// How what a hook gave back becomes an outcome: a command's exit code and output (or an HTTP
// body), a model's answer to a prompt hook, and the one outcome of several hooks of an event.
// Hooks written for another agent speak its output conventions, so these readers follow them and
// fall back to an empty or plain outcome on anything they do not recognise; none of them fails.

#include <QString>
#include <optional>

#include "agent/hooks/agent_hook.h"

namespace pelto::hooks {

HookOutcome hookOutcome(HookEvent event, int exitCode, const QString &errorText, const QString &output);

// None when the answer holds no usable JSON object with a boolean `ok`.
std::optional<HookOutcome> promptHookOutcome(HookEvent event, const QString &answer);

// The question a model is asked for a prompt hook, the event's input JSON filled in.
QString promptHookQuestion(const QString &prompt, const QString &inputJson);

HookOutcome combineHookOutcomes(const QList<HookOutcome> &outcomes);

}  // namespace pelto::hooks
