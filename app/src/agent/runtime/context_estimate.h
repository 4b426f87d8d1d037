#pragma once
// Estimates of how much of a model's context a conversation fills, from text length, corrected by
// the provider's own count where a message carries one. The chat compares them with the compaction
// threshold, the agent loop uses the per-call figure to decide when old tool outputs are cleared,
// and the context views show them. All pure functions over immutable messages.

#include <QString>
#include <QStringView>
#include <concepts>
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
// Over a chat's shared list too (templates, so that a braced list of messages still means a vector).
template <std::same_as<MessageList> Messages>
qsizetype contextStart(const Messages &messages);
// The messages a request sends: from the latest summary on.
std::vector<ChatMessage> sentMessages(const std::vector<ChatMessage> &messages);
// The last user message after the latest summary, where a new summary may be attached.
std::optional<qsizetype> compactionBoundary(const std::vector<ChatMessage> &messages);
template <std::same_as<MessageList> Messages>
std::optional<qsizetype> compactionBoundary(const Messages &messages);

// UTF-16 length, with the scripts that tokenize densely (CJK, Hangul, full-width forms, and every
// character outside the basic plane) counted four times per code unit.
qint64 tokenLength(QStringView text);
// The tokens a text alone is counted as: its token length over four, rounded up.
qint64 estimateTextTokens(QStringView text);
qint64 estimateTokens(const std::vector<ChatMessage> &messages);
// The provider's latest count plus an estimate of what came after it, over the sent messages.
qint64 contextTokensOf(const std::vector<ChatMessage> &messages);
std::optional<qint64> contextWindowOf(const std::vector<ChatMessage> &messages);
// The same over a chat's shared list: a long chat's meter reads it without copying every message.
template <std::same_as<MessageList> Messages>
qint64 contextTokensOf(const Messages &messages);
template <std::same_as<MessageList> Messages>
std::optional<qint64> contextWindowOf(const Messages &messages);
// What one call's result costs in the next request.
qint64 toolOutputTokens(const ToolCall &call);

}  // namespace pelto::runtime
