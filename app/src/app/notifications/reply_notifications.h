#pragma once
// Tells the user through the desktop's notifications, while the app is not in front, that a reply
// is ready, that it failed, or that a chat waits for their approval; clicking a notice opens that
// chat. A notice of an approval goes as soon as the approval was answered, in front or not; all of
// the app's notices go when it comes back to the front, if it showed any.

#include <QObject>
#include <functional>
#include <memory>

#include "features/chat/chat_state.h"

namespace pelto {

class ChatController;
class NotificationsController;
class SystemNotifier;

class ReplyNotifications : public QObject {
    Q_OBJECT

public:
    // `inFront` tells whether the app is the active application; the app's own state by default.
    ReplyNotifications(ChatController &chats, NotificationsController &enabled, SystemNotifier &notifier,
                       QObject *parent = nullptr);

    // For tests and platforms that learn of the app's state otherwise.
    void setApplicationState(Qt::ApplicationState state);

private:
    void chatsChanged();

    ChatController &chats_;
    NotificationsController &enabled_;
    SystemNotifier &notifier_;
    std::shared_ptr<const ChatState> before_;
    Qt::ApplicationState state_;
    bool shown_ = false;
};

}  // namespace pelto
