/*
 * Runs an edit on a copy of the last message alone and puts the result back in its place.
 */
#include "features/chat/message_tail.h"

namespace pelto {

MessageList throughLast(const MessageList &messages,
                        const std::function<std::vector<ChatMessage>(const std::vector<ChatMessage> &)> &edit) {
    if (messages.empty())
        return messages;
    const std::vector<ChatMessage> edited = edit({messages.back()});
    if (edited.size() == 1 && edited.front() == messages.back())
        return messages;
    // An empty result drops the last message, and a longer one adds messages after it.
    return messages.replacingFrom(messages.size() - 1, edited);
}

bool isEmptyReply(const ChatMessage &message) {
    return message.role == ChatRole::model && message.text.isEmpty() && message.toolCalls.empty();
}

}  // namespace pelto
