#pragma once
// What each chat in a list shows (a mark in the sidebar, on the agent page), and the list of chats
// that need the user, most urgent first. Both are read from one state snapshot and nothing else.

#include <vector>

#include "features/chat/chat_state.h"

namespace pelto {

// In rising order: a group of chats shows the highest of its members.
enum class ChatActivity { none, unread, failed, generating, awaitingApproval };

// "none", "unread", "failed", "generating", "awaitingApproval".
QString chatActivityName(ChatActivity activity);

// In the order the attention list shows them.
enum class AttentionKind { awaitingApproval, failed, finished, running };

struct AttentionEntry {
    ConversationPtr chat;
    AttentionKind kind = AttentionKind::running;

    bool operator==(const AttentionEntry &) const = default;
};

// Waiting, writing or unread; a compaction alone shows nothing.
ChatActivity activityOf(const ChatState &state, const QString &chatId);
// The chat's activity, and `failed` in place of nothing or unread when its last reply failed or was
// cut off (as saved in the list while its messages are not read), or the chat has an error.
ChatActivity rowActivityOf(const ChatState &state, const Conversation &chat);
// Waiting and running chats, and failed or finished ones that are not archived; by kind, then
// newest first.
std::vector<AttentionEntry> chatsNeedingAttention(const ChatState &state);

}  // namespace pelto
