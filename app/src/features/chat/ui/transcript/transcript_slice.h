#pragma once
// The part of the chat state the transcript watches. A change outside it (another chat streaming,
// the chat list reordering) leaves the transcript alone.

#include <QString>
#include <optional>

#include "agent/runtime/background_agent.h"
#include "features/chat/chat_state.h"

namespace pelto {

struct TranscriptSlice {
    std::optional<runtime::BackgroundAgent> backgroundAwaiting;
    bool canResend = false;  // not generating, not compacting, messages read
    ConversationPtr conversation;
    bool isAwaitingApproval = false;  // the chat's own approval, not a background agent's
    bool isGenerating = false;
    std::optional<qint64> retryAttempt;
    std::optional<QString> retryReason;

    static TranscriptSlice of(const ChatState &state);

    // The conversation compares as an object: a new snapshot of it is a change.
    bool operator==(const TranscriptSlice &other) const;
};

}  // namespace pelto
