/*
 * Decides from the message list alone which messages get a day or model divider above them. Both
 * lookups walk back to the nearest earlier message that carries the needed value, and return
 * nothing for an index past the end.
 */
#include "features/chat/ui/transcript/message_dividers.h"

namespace pelto {

// Compares local dates: at UTC+2, 21:30 and 22:30 UTC fall on different days.
bool isSameDay(const QDateTime &a, const QDateTime &b) { return a.toLocalTime().date() == b.toLocalTime().date(); }

std::optional<QDateTime> dayStartingAt(const MessageList &messages, std::size_t index) {
    if (index >= messages.size() || !messages[index].sentAt)
        return std::nullopt;
    const QDateTime &sent = *messages[index].sentAt;
    // Messages without a time are skipped. If no earlier one has a time, this message starts the
    // day.
    for (std::size_t i = index; i-- > 0;) {
        if (const std::optional<QDateTime> &earlier = messages[i].sentAt)
            return isSameDay(*earlier, sent) ? std::nullopt : std::optional(sent);
    }
    return sent;
}

// For user, model A, user, model B, index 2 gives B and index 3 gives nothing. Index 0 also gives
// nothing, as no earlier reply names a model to differ from.
std::optional<QString> modelSwitchAt(const MessageList &messages, std::size_t index) {
    if (index >= messages.size())
        return std::nullopt;
    std::size_t reply = index;
    if (messages[index].role == ChatRole::user) {
        if (index + 1 >= messages.size() || messages[index + 1].role != ChatRole::model)
            return std::nullopt;
        reply = index + 1;
    } else if (index > 0 && messages[index - 1].role == ChatRole::user) {
        // The divider already stands above the user message that asked for this reply.
        return std::nullopt;
    }
    const std::optional<QString> &model = messages[reply].model;
    if (!model)
        return std::nullopt;
    for (std::size_t i = reply; i-- > 0;) {
        const ChatMessage &earlier = messages[i];
        if (earlier.role == ChatRole::model && earlier.model)
            return *earlier.model == *model ? std::nullopt : model;
    }
    return std::nullopt;
}

}  // namespace pelto
