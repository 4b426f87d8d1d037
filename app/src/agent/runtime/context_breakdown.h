#pragma once
// What fills the context, by kind, for the context meter: the user's words, the replies, tool calls
// and their outputs, attachments, the summary of earlier messages, and the system prompt with the
// tool definitions. The system part cannot be estimated from the messages, so it is what remains of
// the provider's last measurement once the messages before it are taken away.

#include <optional>
#include <vector>

#include "shared/models/chat_message.h"

namespace pelto::runtime {

struct ContextBreakdown {
    qint64 attachments = 0;
    qint64 replies = 0;
    qint64 summary = 0;
    std::optional<qint64> system;  // none until a reply has been measured
    qint64 toolCalls = 0;
    qint64 total = 0;
    qint64 user = 0;
    bool operator==(const ContextBreakdown &) const = default;
};

// The breakdown over the messages a request sends; `total` is the whole context estimate.
ContextBreakdown contextBreakdown(const std::vector<ChatMessage> &messages);

}  // namespace pelto::runtime
