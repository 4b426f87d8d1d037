/*
 * Turns each change of the chat state into calls on the notifier by comparing the new snapshot
 * with the one kept from the change before. The start of a reply sets the notifier up, ahead of
 * the notice its end may need. Closing answered approvals comes next, and new notices are shown
 * last, only while the app is not active.
 */
#include "app/notifications/reply_notifications.h"

#include <QGuiApplication>
#include <QPointer>

#include "app/notifications/reply_notices.h"
#include "app/notifications/system_notifier.h"
#include "features/chat/chat_controller.h"
#include "features/settings/switch_preference_controller.h"
#include "l10n/chat_management_texts.h"

namespace pelto {

ReplyNotifications::ReplyNotifications(ChatController &chats, NotificationsController &enabled,
                                       SystemNotifier &notifier, QObject *parent)
    : QObject(parent), chats_(chats), enabled_(enabled), notifier_(notifier), before_(chats.snapshot()),
      state_(QGuiApplication::applicationState()) {
    connect(&chats_, &ChatController::changed, this, &ReplyNotifications::chatsChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ReplyNotifications::setApplicationState);
}

void ReplyNotifications::setApplicationState(Qt::ApplicationState state) {
    const bool cameToFront = state == Qt::ApplicationActive && state_ != Qt::ApplicationActive;
    state_ = state;
    // Clearing the flag here means that a later return to the front cancels again only if another
    // notice was shown.
    if (cameToFront && std::exchange(shown_, false))
        notifier_.cancelAll();
}

void ReplyNotifications::chatsChanged() {
    const std::shared_ptr<const ChatState> after = chats_.snapshot();
    // Swapped before the setting is checked, so that what happened while notices were off is not
    // reported once they are on.
    const std::shared_ptr<const ChatState> before = std::exchange(before_, after);
    if (!enabled_.state())
        return;
    bool started = false;
    for (const QString &id : after->generatingIds)
        started = started || !before->generatingIds.contains(id);
    if (started) {
        // The notifier may hold the callback longer than this object lives; the guarded pointer is
        // null by then and the controller is not touched.
        const QPointer<ReplyNotifications> self(this);
        ChatController *chats = &chats_;
        // Nobody awaits the task: a QCoro task starts at once and runs on after its handle is
        // dropped.
        QCoro::Task<bool> preparing = notifier_.prepare([self, chats](const QString &chatId) {
            if (self)
                chats->select(chatId);
        });
    }
    for (const QString &id : before->awaitingApprovalIds)
        if (!after->awaitingApprovalIds.contains(id))
            notifier_.cancel(chatNotificationId(id));
    if (state_ == Qt::ApplicationActive)
        return;
    const ChatManagementTexts texts = ChatManagementTexts::current();
    for (const ReplyNotice &notice : replyNotices(*before, *after)) {
        const ConversationPtr chat = after->conversation(notice.chatId);
        if (!chat)
            continue;
        QString body;
        switch (notice.kind) {
        case ReplyNoticeKind::awaitingApproval:
            body = texts.noticeAwaitingApproval();
            break;
        case ReplyNoticeKind::failed:
            body = texts.noticeFailed();
            break;
        case ReplyNoticeKind::finished:
            body = replyPreview(*chat).value_or(texts.noticeFinished());
            break;
        }
        shown_ = true;
        notifier_.show(chatNotificationId(chat->id), chat->title.isEmpty() ? QStringLiteral("Pelto") : chat->title,
                       body, chat->id);
    }
}

}  // namespace pelto
