#pragma once
// What the command tools read alike from a call's context (values through `runtime::contextValue`).

#include "agent/llm/genkit/tool_registry.h"

namespace pelto::tools {

// The user's command time limit in seconds; 60 when the context has none.
qint64 userLimitIn(const genkit::ToolContext &context);

}  // namespace pelto::tools
