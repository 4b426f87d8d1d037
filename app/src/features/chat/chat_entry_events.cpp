/*
 * Pairs the chats of two states by id, then compares the two message lists of each pair position
 * by position and calls the sink for the differences. A chat whose pointer is the same in both
 * states is skipped unread, so a conversation must be replaced and never changed in place.
 */
#include "features/chat/chat_entry_events.h"

#include <QHash>

namespace pelto {

namespace {

// A missing chat and an unread one both give the shared empty list, so callers need no null check.
const MessageList *entriesOf(const Conversation *chat) {
    static const MessageList none;
    return chat && chat->messagesLoaded ? &chat->messages : &none;
}

}  // namespace

void reportEntryChanges(const QString &chatId, const Conversation *before, const Conversation *after,
                        const EntrySink &sink) {
    const MessageList &old = *entriesOf(before);
    const MessageList &now = *entriesOf(after);
    const std::size_t common = std::min(old.size(), now.size());
    // Going from three entries to five with the last old one replaced gives updated 2, then added
    // 3 and 4.
    for (std::size_t i = now.sharedPrefix(old); i < common; ++i)
        if (!now.sameAt(i, old))
            sink.updated(chatId, qsizetype(i));
    // Going from five entries to three gives one call, with first 3 and count 2.
    if (old.size() > now.size())
        sink.removed(chatId, qsizetype(now.size()), qsizetype(old.size() - now.size()));
    for (std::size_t i = old.size(); i < now.size(); ++i)
        sink.added(chatId, qsizetype(i));
}

void reportEntryChanges(const ChatState &before, const ChatState &after, const EntrySink &sink) {
    const std::vector<ConversationPtr> &old = before.conversations;
    const std::vector<ConversationPtr> &now = after.conversations;
    if (old == now)
        return;
    // Most changes replace one chat where it stands; only a reordered list needs the lookup.
    bool sameOrder = old.size() == now.size();
    for (std::size_t i = 0; sameOrder && i < old.size(); ++i)
        sameOrder = old[i]->id == now[i]->id;
    if (sameOrder) {
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i] != now[i])
                reportEntryChanges(now[i]->id, old[i].get(), now[i].get(), sink);
        return;
    }
    QHash<QString, const Conversation *> oldById;
    oldById.reserve(qsizetype(old.size()));
    for (const ConversationPtr &chat : old)
        oldById.insert(chat->id, chat.get());
    for (const ConversationPtr &chat : now) {
        // Taking the entry out gives null for a new chat and leaves in the hash only the chats
        // that are gone.
        const Conversation *was = oldById.take(chat->id);
        if (was != chat.get())
            reportEntryChanges(chat->id, was, chat.get(), sink);
    }
    for (auto it = oldById.cbegin(); it != oldById.cend(); ++it)
        reportEntryChanges(it.key(), it.value(), nullptr, sink);
}

}  // namespace pelto
