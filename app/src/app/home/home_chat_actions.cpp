#include "app/home/home_chat_actions.h"

#include <QWidget>

#include "features/chat/chat_controller.h"
#include "features/chat/ui/dialogs/attention_dialog.h"
#include "features/chat/ui/dialogs/remove_chat_worktree.h"
#include "features/chat/ui/sidebar/conversation_sidebar.h"
#include "l10n/chat_management_texts.h"
#include "shared/widgets/confirm_destructive.h"

namespace pelto {

HomeChatActions::HomeChatActions(QWidget *page, ChatController &chats, ConversationSidebar &sidebar)
    : QObject(page), page_(page), chats_(chats), sidebar_(&sidebar) {
    connect(&sidebar, &ConversationSidebar::deleteChatsRequested, this,
            [this](const QStringList &ids, const QString &title) {
                if (!title.isEmpty()) {
                    QCoro::Task<void> asking = deleteSection(ids, title);
                } else if (ids.size() == 1) {
                    QCoro::Task<void> asking = deleteChat(ids.front());
                }
            });
    connect(&sidebar, &ConversationSidebar::deleteCheckedRequested, this,
            [this](const QStringList &ids) { QCoro::Task<void> asking = deleteChecked(ids); });
    connect(&sidebar, &ConversationSidebar::removeWorktreeRequested, this,
            [this](const QString &id) { QCoro::Task<void> removing = removeWorktree(id); });
}

QCoro::Task<void> HomeChatActions::deleteChat(QString chatId) {
    const QPointer<HomeChatActions> self(this);
    const ConversationPtr chat = chats_.state().conversation(chatId);
    if (!chat || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    QCoro::Task<bool> asking =
        confirmDestructive(page_, l10n.deleteChatTitle(), l10n.deleteChatMessage(chat->title), l10n.deleteAction());
    const bool confirmed = co_await asking;
    if (confirmed && self)
        self->chats_.deleteChat(chatId);
}

QCoro::Task<void> HomeChatActions::deleteChecked(QStringList chatIds) {
    const QPointer<HomeChatActions> self(this);
    if (chatIds.isEmpty() || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    const int n = int(chatIds.size());
    QCoro::Task<bool> asking =
        confirmDestructive(page_, l10n.deleteChatsTitle(n), l10n.deleteChatsMessage(n), l10n.deleteAction(), true);
    const bool confirmed = co_await asking;
    // A sidebar that went away meanwhile took its selection with it: nothing is deleted then.
    if (!confirmed || !self || !self->sidebar_)
        co_return;
    self->chats_.deleteMany(chatIds);
    self->sidebar_->uncheck(chatIds);
}

QCoro::Task<void> HomeChatActions::deleteSection(QStringList chatIds, QString title) {
    const QPointer<HomeChatActions> self(this);
    if (chatIds.isEmpty() || !page_)
        co_return;
    const ChatManagementTexts l10n = ChatManagementTexts::current();
    QCoro::Task<bool> asking = confirmDestructive(page_, l10n.deleteChatsInTitle(title),
                                                  l10n.deleteChatsMessage(int(chatIds.size())), l10n.deleteAction());
    const bool confirmed = co_await asking;
    if (confirmed && self)
        self->chats_.deleteMany(chatIds);
}

QCoro::Task<void> HomeChatActions::removeWorktree(QString chatId) {
    const ConversationPtr chat = chats_.state().conversation(chatId);
    if (!chat || !chat->worktree || !page_)
        co_return;
    QCoro::Task<bool> removing = removeChatWorktree(page_, chats_, chat->worktree->branch, chatId);
    co_await removing;
}

QCoro::Task<void> HomeChatActions::showAttention() {
    const QPointer<HomeChatActions> self(this);
    if (!page_)
        co_return;
    QCoro::Task<std::optional<QString>> asking = AttentionDialog::ask(page_, chatsNeedingAttention(chats_.state()));
    const std::optional<QString> picked = co_await asking;
    if (picked && self && self->page_ && self->page_->isVisible())
        self->chats_.select(*picked);
}

}  // namespace pelto
