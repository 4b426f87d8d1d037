/*
 * Removes a chat's worktree, asks before discarding changes in it, and reports the outcome in a
 * toast. removeAsking() tries without force, and only the error for a worktree with changes leads
 * to the question and a forced second try. removeChatWorktree() wraps it, turns a GitError into a
 * message and returns true only after a removal. The view may vanish during any wait, so it is
 * held in a QPointer and tested before each toast.
 */
#include "features/chat/ui/dialogs/remove_chat_worktree.h"

#include <QPointer>
#include <QWidget>

#include "features/chat/chat_controller.h"
#include "features/git/git_error.h"
#include "l10n/chat_management_texts.h"
#include "shared/widgets/confirm_destructive.h"
#include "shared/widgets/toast.h"

namespace pelto {

namespace {

// True once removed; false when the user kept a worktree with changes. Other failures go on.
QCoro::Task<bool> removeAsking(QPointer<QWidget> context, ChatController &chats, QString branch, QString chatId) {
    try {
        QCoro::Task<void> removing = chats.removeWorktree(chatId, GitForce::no);
        co_await removing;
        co_return true;
    } catch (const GitDirtyWorktreeError &) {
        // Asked below: no co_await inside a handler. Without the view there is no one to ask.
        if (!context)
            throw;
    }
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    QCoro::Task<bool> asking = confirmDestructive(context, l10n.removeWorktreeTitle(),
                                                  l10n.removeWorktreeMessage(branch), l10n.removeAnyway());
    const bool agreed = co_await asking;
    if (!agreed)
        co_return false;
    // Reached only after the user agreed. An error from this second try isn't caught here and goes
    // to the caller.
    QCoro::Task<void> forcing = chats.removeWorktree(chatId, GitForce::yes);
    co_await forcing;
    co_return true;
}

}  // namespace

// The strings are taken by value because a coroutine outlives the call that started it. `chats` is
// a reference and must live until the task ends.
QCoro::Task<bool> removeChatWorktree(QWidget *context, ChatController &chats, QString branch, QString chatId) {
    const QPointer<QWidget> shown(context);
    std::optional<QString> failure;
    bool removed = false;
    try {
        QCoro::Task<bool> removing = removeAsking(shown, chats, branch, chatId);
        removed = co_await removing;
    } catch (const GitError &error) {
        failure = error.message();
    }
    // False stands for both a failure and a refusal; only the failure shows a toast.
    if (failure) {
        if (shown)
            showToast(shown, ChatManagementTexts::current().worktreeNotRemoved(*failure));
        co_return false;
    }
    if (removed && shown)
        showToast(shown, ChatManagementTexts::current().worktreeRemoved(branch));
    co_return removed;
}

}  // namespace pelto
