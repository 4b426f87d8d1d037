#pragma once
// Estimates of how much of a model's context a conversation fills, from text length, corrected by
// the provider's own count where a message carries one. The chat compares them with the compaction
// threshold, the agent loop uses the per-call figure to decide when old tool outputs are cleared,
// and the context views show them. All pure functions over immutable messages.

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "shared/models/chat_message.h"
#include "shared/models/message_list.h"
#include "shared/models/tool_call.h"

namespace pelto::runtime {

// Tokens an image (or a page of a PDF) is counted as.
inline constexpr qint64 kTokensPerImage = 1500;

// The index of the last message with a context summary; 0 when none has one.
qsizetype contextStart(const std::vector<ChatMessage> &messages);
// The messages a request sends: from the latest summary on.
std::vector<ChatMessage> sentMessages(const std::vector<ChatMessage> &messages);
// The last user message after the latest summary, where a new summary may be attached.
std::optional<qsizetype> compactionBoundary(const std::vector<ChatMessage> &messages);
std::optional<qsizetype> compactionBoundary(const MessageList &messages);

// UTF-16 length, with the scripts that tokenize densely (CJK, Hangul, full-width forms, and every
// character outside the basic plane) counted four times per code unit.
qint64 tokenLength(QStringView text);
// The tokens a text alone is counted as: its token length over four, rounded up.
qint64 estimateTextTokens(QStringView text);
qint64 estimateTokens(const std::vector<ChatMessage> &messages);
// The provider's latest count plus an estimate of what came after it, over the sent messages.
qint64 contextTokensOf(const std::vector<ChatMessage> &messages);
std::optional<qint64> contextWindowOf(const std::vector<ChatMessage> &messages);
// The same read in place, without copying a chat's messages.
qint64 contextTokensOf(const MessageList &messages);
std::optional<qint64> contextWindowOf(const MessageList &messages);

// What one message weighs in an estimate; weights add up, and tokensOfWeight of the sum is the
// estimate of the messages summed, so a reader may keep running sums.
struct MessageWeight {
    qint64 characters = 0;  // token length
    qint64 images = 0;
};
MessageWeight weightOf(const ChatMessage &message);
qint64 tokensOfWeight(MessageWeight weight);
// What one call's result costs in the next request.
qint64 toolOutputTokens(const ToolCall &call);

}  // namespace pelto::runtime
