#pragma once
// The session panel's "Background agents" card: the subagents the chat started in the background,
// the running ones first in the order they started, then the others newest first. A running agent
// can be stopped; one that ended and whose report reached the chat can be cleared away.

#include <functional>
#include <vector>

#include "agent/runtime/background_agent.h"
#include "features/chat/ui/session/session_section_content.h"

namespace pelto {

// Running, and its call holds a question the user has to answer.
bool isWaitingForApproval(const runtime::BackgroundAgent &agent);
// The order the card lists them in.
std::vector<runtime::BackgroundAgent> listedBackgroundAgents(const std::vector<runtime::BackgroundAgent> &agents);

struct BackgroundAgentActions {
    std::function<void(const QString &agentId)> stop;
    std::function<void(const QString &agentId)> remove;
};

SessionSectionContent buildBackgroundAgents(const std::vector<runtime::BackgroundAgent> &agents,
                                            const BackgroundAgentActions &actions);

}  // namespace pelto
