#pragma once
// Opening the saved chats when the app starts, so that a second copy of the app learns at once
// that another one is writing them: it then says so on the home page and never saves.

#include <QPointer>
#include <qcoro/qcorotask.h>

#include "app/home/home_page.h"
#include "features/chat/file_conversation_store.h"

namespace pelto {

// Loads the store; a failure to read it is logged. `store` must outlive the task.
QCoro::Task<void> openSavedChats(FileConversationStore &store, QPointer<HomePage> home);

}  // namespace pelto
