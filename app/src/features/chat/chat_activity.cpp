/*
 * Reads a chat's standing from the id sets of one state snapshot, in two rankings. `activityOf`
 * takes the first set that holds the chat, and `rowActivityOf` lays a failure over its weaker
 * answers. `chatsNeedingAttention` classifies each chat by itself, then sorts by urgency.
 */
#include "features/chat/chat_activity.h"

#include <algorithm>

namespace pelto {

namespace {

bool failedOrCut(const Conversation &chat) { return chat.error || chat.lastReplyInterruption(); }

}  // namespace

QString chatActivityName(ChatActivity activity) {
    switch (activity) {
    case ChatActivity::none:
        return QStringLiteral("none");
    case ChatActivity::unread:
        return QStringLiteral("unread");
    case ChatActivity::failed:
        return QStringLiteral("failed");
    case ChatActivity::generating:
        return QStringLiteral("generating");
    case ChatActivity::awaitingApproval:
        return QStringLiteral("awaitingApproval");
    }
    return {};
}

ChatActivity activityOf(const ChatState &state, const QString &chatId) {
    // Asked first because a waiting chat can be in `generatingIds` too.
    if (state.awaitingApprovalIds.contains(chatId))
        return ChatActivity::awaitingApproval;
    if (state.generatingIds.contains(chatId))
        return ChatActivity::generating;
    if (state.unreadIds.contains(chatId))
        return ChatActivity::unread;
    return ChatActivity::none;
}

ChatActivity rowActivityOf(const ChatState &state, const Conversation &chat) {
    const ChatActivity activity = activityOf(state, chat.id);
    // Generating and awaiting win over a failure: a reply still being written carries the same
    // mark as one that was cut off.
    if ((activity == ChatActivity::none || activity == ChatActivity::unread) && failedOrCut(chat))
        return ChatActivity::failed;
    return activity;
}

std::vector<AttentionEntry> chatsNeedingAttention(const ChatState &state) {
    std::vector<AttentionEntry> entries;
    for (const ConversationPtr &chat : state.conversations) {
        std::optional<AttentionKind> kind;
        // The order of these tests picks the kind, not the place in the list: running is tested
        // before failed but sorts last. Being archived hides only failed and finished chats.
        if (state.awaitingApprovalIds.contains(chat->id))
            kind = AttentionKind::awaitingApproval;
        else if (state.generatingIds.contains(chat->id) || state.compactingIds.contains(chat->id))
            kind = AttentionKind::running;
        else if (!chat->archived && failedOrCut(*chat))
            kind = AttentionKind::failed;
        else if (!chat->archived && state.unreadIds.contains(chat->id))
            kind = AttentionKind::finished;
        if (kind)
            entries.push_back({chat, *kind});
    }
    // Kinds compare by their declared order, so reordering `AttentionKind` reorders the list.
    // Chats equal in kind and time keep their order in the state.
    std::stable_sort(entries.begin(), entries.end(), [](const AttentionEntry &a, const AttentionEntry &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.chat->updatedAt > b.chat->updatedAt;
    });
    return entries;
}

}  // namespace pelto
