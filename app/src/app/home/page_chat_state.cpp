/*
 * Compares two chat states by what the home page depends on, cheapest test first: the same
 * snapshot is equal at once, and otherwise the first difference found settles it. A field the page
 * newly depends on has to be compared here, or its changes won't count as a difference.
 */
#include "app/home/page_chat_state.h"

namespace pelto {

bool PageChatState::operator==(const PageChatState &other) const {
    if (state == other.state)
        return true;
    if (!state || !other.state)
        return false;
    const ChatState &a = *state, &b = *other.state;
    const ConversationPtr left = a.selected(), right = b.selected();
    if (a.selectedId != b.selectedId || bool(left) != bool(right))
        return false;
    // Messages count only as none or some: going from 0 to 1 differs, from 5 to 6 does not.
    if (left && (left->title != right->title || left->messagesLoaded != right->messagesLoaded ||
                 left->messages.empty() != right->messages.empty()))
        return false;
    if (a.workingDirectory() != b.workingDirectory() || a.autoRunCommands() != b.autoRunCommands() ||
        a.acceptEdits() != b.acceptEdits() || a.planMode() != b.planMode() || a.agent() != b.agent())
        return false;
    if (a.isGenerating() != b.isGenerating() || a.isCompacting() != b.isCompacting() ||
        a.isAwaitingApproval() != b.isAwaitingApproval() || a.isBusy(a.selectedId) != b.isBusy(b.selectedId))
        return false;
    const std::optional<runtime::BackgroundAgent> waitingA = a.backgroundAwaiting(), waitingB = b.backgroundAwaiting();
    // A waiting agent is told apart by its id alone.
    if (bool(waitingA) != bool(waitingB) || (waitingA && waitingA->agentId != waitingB->agentId))
        return false;
    return a.queuedMessage() == b.queuedMessage();
}

}  // namespace pelto
