#pragma once
// What the chat subcommands share: the store over a folder given on the command line, its saves as
// tasks with a value, and the chat list.

#include <qcoro/qcorotask.h>
#include <vector>

#include "features/chat/file_conversation_store.h"
#include "finish_task.h"
#include "subcommand.h"

namespace pelto::tools_program {

// Saves wrap the void task so that `finish` has a value to carry.
QCoro::Task<bool> saved(FileConversationStore &store, std::vector<ConversationPtr> chats);

// The chats of the store, newest first, as the chat list shows them.
std::vector<ConversationPtr> loadChatList(FileConversationStore &store);

// Chat `id` of the store with its messages; throws AppError when the store has no such chat.
ConversationPtr loadChatWithMessages(FileConversationStore &store, const QString &id);

}  // namespace pelto::tools_program
