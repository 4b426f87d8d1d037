#pragma once
// The tools one reply may offer the model, read from the app's sixteen tool sets. Each set is read
// only when the reply's settings and mode choose it.

#include "agent/llm/orchestration/tool_containers.h"
#include "agent/permissions/reply_tool_sets.h"
#include "shared/models/ai_settings.h"

namespace pelto {

permissions::ReplyTools readReplyTools(const llm::ToolContainers &containers, const AiSettings &settings, bool planMode,
                                       bool coordinator = false);

}  // namespace pelto
