#pragma once
// The store of every chat on disk. The chat controller is its only writer: it hands over the whole
// chat list after each change (one save at a time) and asks for a chat's messages when the chat is
// opened. The list itself loads without the chats' messages.

#include <QString>
#include <map>
#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/chat_search.h"
#include "features/chat/chat_state.h"

namespace pelto {

// What a save does with the files of chats it knows that the list lacks.
enum class MissingChats {
    remove,
    // Until the chat list read at start is taken in (and for good when it failed), a list may lack
    // chats only because they were never read into it; their files stay.
    keep,
};

class ConversationStore {
public:
    virtual ~ConversationStore() = default;

    // Every stored chat with its settings only (`messagesLoaded` false), in no particular order.
    virtual QCoro::Task<std::vector<ConversationPtr>> load() = 0;
    // The chat with its messages read and `messagesLoaded` set; throws when its file can't be read.
    virtual QCoro::Task<ConversationPtr> loadMessages(ConversationPtr conversation) = 0;
    // Stores the whole list: what changed is written, chats missing from it are deleted unless
    // `missing` keeps them. Throws what a file operation throws; the next save then writes the
    // failed chat whole.
    virtual QCoro::Task<void> save(std::vector<ConversationPtr> conversations,
                                   MissingChats missing = MissingChats::remove) = 0;
    // A snippet for each of the chats (by id) whose text holds the query.
    virtual QCoro::Task<std::map<QString, SearchSnippet>> search(QString query, std::vector<QString> ids) = 0;
};

}  // namespace pelto
