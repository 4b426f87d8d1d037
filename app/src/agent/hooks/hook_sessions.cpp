/*
 * Keeps the hooks of a chat between its replies and runs them when the chat ends or has stayed
 * idle. A reply's start stores or drops them, its end may start a single-shot timer, and the
 * session's end takes them out and runs them. Both maps are keyed by chat id, and starting,
 * waiting and ending each cancel a pending timer first, so a chat has at most one.
 */
#include "agent/hooks/hook_sessions.h"

#include <vector>

namespace pelto::hooks {

HookSessions::HookSessions(std::chrono::milliseconds idleDelay) : idleDelay_(idleDelay) {}

HookSessions::~HookSessions() {
    // The timers' callbacks use this object, so none may fire once it is gone.
    for (const auto &timer : idleTimers_)
        timer->stop();
}

void HookSessions::cancelIdle(const QString &chatId) {
    if (const std::shared_ptr<QTimer> timer = idleTimers_.take(chatId))
        timer->stop();
}

void HookSessions::started(const QString &chatId, const ReplyHooks &hooks) {
    cancelIdle(chatId);
    if (hooks.has(HookEvent::sessionEnd) || hooks.has(HookEvent::notification))
        sessionHooks_.insert(chatId, std::make_shared<const ReplyHooks>(hooks));
    else
        sessionHooks_.remove(chatId);
}

void HookSessions::waiting(const QString &chatId) {
    cancelIdle(chatId);
    const std::shared_ptr<const ReplyHooks> hooks = sessionHooks_.value(chatId);
    if (!hooks || !hooks->has(HookEvent::notification))
        return;
    // The timer ends inside its own signal, so it is deleted from the event loop afterwards.
    std::shared_ptr<QTimer> timer(new QTimer, [](QTimer *ended) { ended->deleteLater(); });
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, [this, chatId, hooks] {
        idleTimers_.remove(chatId);
        // The hooks are held until the notice has run; its outcome has no use.
        hooks->atIdle().then([hooks](const HookOutcome &) {});
    });
    idleTimers_.insert(chatId, timer);
    timer->start(idleDelay_);
}

QCoro::Task<void> HookSessions::end(QString chatId, QString reason) {
    cancelIdle(chatId);
    // Taken out before the wait, so a second end() for the chat finds nothing to run.
    const std::shared_ptr<const ReplyHooks> hooks = sessionHooks_.take(chatId);
    if (hooks && hooks->has(HookEvent::sessionEnd))
        co_await hooks->atSessionEnd(reason);
}

QCoro::Task<void> HookSessions::endAll(QString reason) {
    std::vector<QCoro::Task<void>> ending;
    // keys() is a copy, which matters because end() removes entries from the map during the loop.
    for (const QString &chatId : sessionHooks_.keys())
        ending.push_back(end(chatId, reason));
    for (QCoro::Task<void> &task : ending)
        co_await std::move(task);
}

}  // namespace pelto::hooks
