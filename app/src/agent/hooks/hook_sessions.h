#pragma once
// The hooks a chat still needs once a reply has ended: its SessionEnd hooks, run when the chat's
// session ends (messages cleared, chat deleted, app quitting), and its Notification hooks, told
// when a finished reply has waited a while for the user. One per app, used on the UI thread.

#include <QHash>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

#include "agent/hooks/reply_hooks.h"

namespace pelto::hooks {

class HookSessions {
public:
    explicit HookSessions(std::chrono::milliseconds idleDelay = std::chrono::seconds(60));
    ~HookSessions();

    // A reply of the chat starts: its pending idle notice is dropped and its hooks are kept when
    // they include SessionEnd or Notification hooks.
    void started(const QString &chatId, const ReplyHooks &hooks);
    // A reply of the chat ended with nothing queued: the idle notice follows after the delay.
    void waiting(const QString &chatId);
    // Runs the chat's SessionEnd hooks with the reason and forgets the chat.
    QCoro::Task<void> end(QString chatId, QString reason);
    // Ends every kept chat side by side.
    QCoro::Task<void> endAll(QString reason);

private:
    void cancelIdle(const QString &chatId);

    std::chrono::milliseconds idleDelay_;
    QHash<QString, std::shared_ptr<const ReplyHooks>> sessionHooks_;
    QHash<QString, std::shared_ptr<QTimer>> idleTimers_;
};

}  // namespace pelto::hooks
