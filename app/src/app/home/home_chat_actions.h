#pragma once
// What the home page does for the sidebar's chat actions that need asking first: deleting a chat,
// the selection or a whole section after the user confirms, removing a chat's worktree, and the
// list of chats that need the user.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QWidget;

namespace pelto {

class ChatController;
class ConversationSidebar;

class HomeChatActions : public QObject {
    Q_OBJECT

public:
    // `page` shows the dialogs and toasts; the actions end with it.
    HomeChatActions(QWidget *page, ChatController &chats, ConversationSidebar &sidebar);

    QCoro::Task<void> deleteChat(QString chatId);
    QCoro::Task<void> deleteChecked(QStringList chatIds);
    QCoro::Task<void> deleteSection(QStringList chatIds, QString title);
    QCoro::Task<void> removeWorktree(QString chatId);
    // The chats that need the user or still run; the one picked opens.
    QCoro::Task<void> showAttention();

private:
    QPointer<QWidget> page_;
    ChatController &chats_;
    QPointer<ConversationSidebar> sidebar_;
};

}  // namespace pelto
