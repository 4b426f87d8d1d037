#pragma once
// The one way the user removes a chat's worktree: git is asked first without force; a worktree with
// uncommitted changes is removed only after the user agrees to lose them. The branch always stays.
// Git's failures end in a toast, never in the caller.

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace pelto {

class ChatController;

// True when the worktree was removed. No dialog or toast shows once `context` is gone.
QCoro::Task<bool> removeChatWorktree(QWidget *context, ChatController &chats, QString branch, QString chatId);

}  // namespace pelto
