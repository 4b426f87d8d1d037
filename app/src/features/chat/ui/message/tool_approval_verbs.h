#pragma once
// The words on the two buttons of a call that waits for the user: a file change is applied, a read
// or fetch is allowed, anything else is run.

#include <QString>

#include "shared/models/tool_call.h"

namespace pelto {

struct ToolApprovalVerbs {
    QString approve;
    QString decline;

    bool operator==(const ToolApprovalVerbs &) const = default;
};

// In the app's language. A subagent's waiting call is judged by its own tool.
ToolApprovalVerbs toolApprovalVerbs(const ToolCall &call);

}  // namespace pelto
