// What screens ask of the state about the selected chat, or about the draft of the next new chat
// while none is selected.
#include "agent/external/external_agent.h"
#include "features/chat/chat_state.h"

namespace pelto {

namespace {

// Copies the entry out, so the result does not depend on the map living on. No selection and no
// entry for the selected chat both give none.
template <typename T>
std::optional<T> entryOf(const ChatMap<T> &map, const std::optional<QString> &id) {
    const T *found = id ? map.find(*id) : nullptr;
    return found ? std::optional<T>(*found) : std::nullopt;
}

}  // namespace

bool ChatState::isAwaitingApproval() const { return selectedId && awaitingApprovalIds.contains(*selectedId); }

bool ChatState::isBackgroundAwaitingApproval() const { return selectedId && backgroundApprovals.contains(*selectedId); }

// Works in two steps: the selected chat's entry in backgroundApprovals names an agent, which is
// then looked up among that chat's background agents. isBackgroundAwaitingApproval checks just the
// first step, so it can be true while this gives none, as when the named agent is not listed or
// its call has no subCall.
std::optional<runtime::BackgroundAgent> ChatState::backgroundAwaiting() const {
    const std::optional<QString> agentId = entryOf(backgroundApprovals, selectedId);
    if (!agentId)
        return std::nullopt;
    for (const runtime::BackgroundAgent &agent : selectedBackgroundAgents())
        if (agent.agentId == *agentId && agent.call.subCall)
            return agent;
    return std::nullopt;
}

// A chat without an entry and one with an empty list look the same to the caller.
std::vector<runtime::BackgroundAgent> ChatState::selectedBackgroundAgents() const {
    return entryOf(backgroundAgents, selectedId).value_or(std::vector<runtime::BackgroundAgent>{});
}

bool ChatState::isCompacting() const { return selectedId && compactingIds.contains(*selectedId); }

bool ChatState::isLoadingMessages() const {
    const ConversationPtr chat = selected();
    return chat && !chat->messagesLoaded;
}

std::optional<qint64> ChatState::retryAttempt() const { return entryOf(retrying, selectedId); }

std::optional<QString> ChatState::retryReason() const { return entryOf(retryReasons, selectedId); }

std::optional<QueuedMessage> ChatState::queuedMessage() const { return entryOf(queuedMessages, selectedId); }

// The draft's worktree settings play no part here: with nothing selected the answer is none.
std::optional<ChatWorktree> ChatState::worktree() const {
    const ConversationPtr chat = selected();
    return chat ? chat->worktree : std::nullopt;
}

// The draft answers only while selectedId is empty; a selected id that matches no chat gives none,
// not the draft's agent.
std::optional<QString> ChatState::agent() const {
    if (!selectedId)
        return draftAgent;
    const ConversationPtr chat = selected();
    return chat ? chat->agent : std::nullopt;
}

TextMap ChatState::agentOptions() const {
    if (!selectedId)
        return draftAgentOptions;
    const ConversationPtr chat = selected();
    return chat ? chat->agentOptions : TextMap();
}

// Goes through agent(), so it covers the draft as well; an id that externalAgentFromId does not
// resolve gives false.
bool ChatState::usesExternalAgent() const { return externalAgentFromId(agent()).has_value(); }

bool ChatState::acceptEdits() const {
    if (!selectedId)
        return draftAcceptEdits;
    const ConversationPtr chat = selected();
    return chat && chat->acceptEdits;
}

bool ChatState::autoRunCommands() const {
    if (!selectedId)
        return draftAutoRunCommands;
    const ConversationPtr chat = selected();
    return chat && chat->autoRunCommands;
}

// With draftPlanMode on and a selected id that matches no chat, the result is false.
bool ChatState::planMode() const {
    if (!selectedId)
        return draftPlanMode;
    const ConversationPtr chat = selected();
    return chat && chat->planMode;
}

}  // namespace pelto
