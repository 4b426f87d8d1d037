#pragma once
// The texts that pass between a reply and its hooks around a tool call or a message: whether a
// finished call failed (which decides between the PostToolUse and PostToolUseFailure hooks), the
// report a SubagentStop hook judges, and what the user is told when a hook stopped their message.

#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto::hooks {

// "A UserPromptSubmit hook blocked this message, so it wasn't sent.", the reason when there is
// one, and "The message was: <message>", a blank line between each.
QString promptBlockedText(const std::optional<QString> &reason, const QString &message);

// Why a finished call counts as failed, or none. A call the user declined is no failure; a
// terminal command fails by its time-out or a non-zero exit code even without an `error`.
std::optional<QString> toolFailureOf(const QString &tool, const Json &output);

// The report a subagent call gave back: the output when it is a text, else its `summary`,
// `report` or `result` text; none otherwise.
std::optional<QString> subagentReportOf(const Json &output);

}  // namespace pelto::hooks
