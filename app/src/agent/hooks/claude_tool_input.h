#pragma once
// A tool call's input as other agents' hooks expect to see it. Hooks written for another coding
// agent read that agent's field names (snake_case keys, an absolute `file_path`, `subagent_type`
// and `prompt` for subagents), so our tools' inputs are translated before any hook sees them.

#include <QString>
#include <optional>

#include "shared/core/json.h"

namespace pelto::hooks {

// Snake_case keys at every depth, the file tools' `path` as an absolute `file_path`, and the
// subagent tools' `subagent` and `task` as `subagent_type` and `prompt`; a non-object gives {}.
Json claudeToolInput(const QString &tool, const Json &input, const std::optional<QString> &cwd);

// The subagent type hooks see for an `explore` or `task` call: the input's trimmed `subagent`
// when it names one, else "general-purpose" for `task` and "Explore" for any other tool.
QString subagentTypeOf(const Json &input, const QString &tool);

}  // namespace pelto::hooks
