#pragma once
// The session panel's "Context" card: how full the chat's context is against the point where its
// earlier messages get summarized (for an outside agent, against the window it reported), in a
// meter that turns orange and then red as it fills, and a button that summarizes them now.

#include <functional>
#include <optional>

#include "agent/external/external_agent.h"
#include "features/chat/ui/session/session_section_content.h"

namespace pelto {

struct ContextInputs {
    qint64 tokens = 0;
    qint64 limit = 0;  // below 1: none
    std::optional<ExternalAgent> agent;
    bool canSummarize = false;
    bool compacting = false;
    bool folded = false;
    bool canCompact = false;  // the page gave the panel its summarize action and the chat is not busy

    bool operator==(const ContextInputs &) const = default;
};

SessionSectionContent buildContext(const ContextInputs &inputs, std::function<void()> compact);

}  // namespace pelto
