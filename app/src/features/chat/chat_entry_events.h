#pragma once
// The transcript of a chat is a list of entries, one per message. When the chat controller replaces
// its state, the views of each chat learn which entries were added, changed or removed, so they lay
// out only those rows again: a streamed chunk changes one entry, the last. Messages are compared as
// objects, never by value, so working this out costs the same in a chat of ten messages as in one
// of ten thousand.

#include <QString>
#include <functional>

#include "features/chat/chat_state.h"

namespace pelto {

struct EntrySink {
    std::function<void(const QString &chatId, qsizetype index)> added;
    std::function<void(const QString &chatId, qsizetype index)> updated;
    std::function<void(const QString &chatId, qsizetype first, qsizetype count)> removed;
};

// Reports, chat by chat, how the entries of `before` became those of `after`: within one chat the
// changed entries first, then a removed range at the end, then the added ones in order. A chat whose
// messages are not read yet has no entries.
void reportEntryChanges(const ChatState &before, const ChatState &after, const EntrySink &sink);

// The same for one chat; either side may be null (the chat was made or is gone).
void reportEntryChanges(const QString &chatId, const Conversation *before, const Conversation *after,
                        const EntrySink &sink);

}  // namespace pelto
