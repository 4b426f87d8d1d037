#pragma once
// Edits at the end of a chat's messages that leave every other message shared. The routines that
// mark or drop a reply look at the last message only; applying them to that message alone keeps a
// long chat's edit as cheap as a short one's.

#include <functional>
#include <vector>

#include "shared/models/message_list.h"

namespace pelto {

// `edit` given the last message alone; what it returns replaces that message. An edit that changes
// nothing leaves the list as it was.
MessageList throughLast(const MessageList &messages,
                        const std::function<std::vector<ChatMessage>(const std::vector<ChatMessage> &)> &edit);

// A reply with neither text nor tool calls.
bool isEmptyReply(const ChatMessage &message);

}  // namespace pelto
