#pragma once
// Which old tool outputs may be replaced by a short notice to keep a long reply's context small.
// Only outputs a tool can give again (reads, searches, command output, pages, screenshots) are
// cleared, the latest few never, and nothing at all unless it saves enough to be worth a changed
// prompt prefix, which costs the provider's cache its hit.

#include <optional>
#include <vector>

#include "shared/models/chat_message.h"

namespace pelto::runtime {

// Clearing that saves less than this is not done.
inline constexpr qint64 kLeastClearingSaving = 10000;
// The newest outputs stay, whatever they cost.
inline constexpr size_t kKeptNewestOutputs = 6;

struct CallPosition {
    size_t call = 0;     // index among its message's tool calls
    size_t message = 0;  // index of the message
    bool operator==(const CallPosition &) const = default;
};

// The context size at which old outputs are cleared: 60000 with compaction off (below 1), else
// 0.6 × the compaction threshold, rounded half up.
qint64 toolOutputClearThreshold(qint64 compactAtTokens);
bool isClearableTool(const QString &name);
// The clearable outputs of the sent context except the newest six, in message and call order; empty
// when clearing them all would save fewer than 10,000 tokens.
std::vector<CallPosition> toolOutputsToClear(const std::vector<ChatMessage> &messages);
// A new list with the outputs at `positions` cleared. Each message from the first cleared one on
// that carries the provider's context count has it lowered by every saving made up to it, never
// below 0, so the count keeps matching what the next request will send.
std::vector<ChatMessage> clearToolOutputs(const std::vector<ChatMessage> &messages,
                                          const std::vector<CallPosition> &positions);

// What a chat stores before a reply when clearing is on: the messages with their old outputs
// cleared once the context has reached the threshold, or none when it has not or nothing is worth
// clearing. A reply that continues the last message leaves that message out of the choice, as its
// calls are still being worked on.
std::optional<std::vector<ChatMessage>> clearedBeforeReply(const std::vector<ChatMessage> &messages,
                                                           qint64 compactAtTokens, bool continuesLast);

}  // namespace pelto::runtime
