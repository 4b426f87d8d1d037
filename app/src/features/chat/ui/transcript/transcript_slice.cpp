/*
 * Cuts the chat state down to what the transcript shows of the selected chat, and compares two
 * such cuts to tell whether it has to change.
 */
#include "features/chat/ui/transcript/transcript_slice.h"

namespace pelto {

TranscriptSlice TranscriptSlice::of(const ChatState &state) {
    TranscriptSlice slice;
    slice.conversation = state.selected();
    // Without a selected chat the other fields keep their defaults, so two such slices are equal.
    if (!slice.conversation)
        return slice;
    slice.backgroundAwaiting = state.backgroundAwaiting();
    slice.canResend = !state.isBusy(slice.conversation->id);
    slice.isAwaitingApproval = state.isAwaitingApproval() && !state.isBackgroundAwaitingApproval();
    slice.isGenerating = state.isGenerating();
    slice.retryAttempt = state.retryAttempt();
    slice.retryReason = state.retryReason();
    return slice;
}

bool TranscriptSlice::operator==(const TranscriptSlice &other) const {
    // An agent counts by its id and call alone. Equal ids also mean both sides hold an agent or
    // neither does, which makes the later dereference valid.
    const auto agentId = [](const std::optional<runtime::BackgroundAgent> &agent) {
        return agent ? std::optional(agent->agentId) : std::nullopt;
    };
    return conversation == other.conversation && canResend == other.canResend &&
           isAwaitingApproval == other.isAwaitingApproval && isGenerating == other.isGenerating &&
           retryAttempt == other.retryAttempt && retryReason == other.retryReason &&
           agentId(backgroundAwaiting) == agentId(other.backgroundAwaiting) &&
           (!backgroundAwaiting || backgroundAwaiting->call == other.backgroundAwaiting->call);
}

}  // namespace pelto
