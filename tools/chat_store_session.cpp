/*
 * Runs the store's tasks to their results; opening one chat loads and sorts the whole list, then
 * fetches messages for the entry whose id matches.
 */
#include "chat_store_session.h"

#include <algorithm>

namespace pelto::tools_program {

// The task holds `store` by reference, so the store must outlive it. An exception from the save
// leaves through `co_await`, so the result is never false.
QCoro::Task<bool> saved(FileConversationStore &store, std::vector<ConversationPtr> chats) {
    QCoro::Task<void> saving = store.save(std::move(chats));
    co_await saving;
    co_return true;
}

std::vector<ConversationPtr> loadChatList(FileConversationStore &store) {
    std::vector<ConversationPtr> chats = finish(store.load());
    std::stable_sort(chats.begin(), chats.end(),
                     [](const ConversationPtr &a, const ConversationPtr &b) { return a->updatedAt > b->updatedAt; });
    return chats;
}

ConversationPtr loadChatWithMessages(FileConversationStore &store, const QString &id) {
    for (const ConversationPtr &listed : loadChatList(store))
        if (listed->id == id)
            return finish(store.loadMessages(listed));
    throw AppError(QStringLiteral("There is no chat %1.").arg(id));
}

}  // namespace pelto::tools_program
