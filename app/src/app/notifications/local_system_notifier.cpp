/*
 * Shows desktop notices through the D-Bus notification service and maps the caller's ids to the
 * server's. prepare has to come first: it probes the server, connects its signals and runs what
 * was queued meanwhile. After that show and cancel act at once. serverIds_ finds the notice to
 * replace or close, payloads_ finds what a click means, and inFlight_ with cancelled_ covers the
 * time until the server has answered.
 */
#include "app/notifications/local_system_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "shared/core/app_log.h"

namespace pelto {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage callOf(const QString &method, const QVariantList &arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    return call;
}

}  // namespace

LocalSystemNotifier::LocalSystemNotifier(QDBusConnection bus, QObject *parent) : QObject(parent), bus_(bus) {}

QCoro::Task<bool> LocalSystemNotifier::prepare(std::function<void(const QString &payload)> clicked) {
    // The object may be deleted while the coroutine waits, so self is checked after each wait
    // before a member is touched.
    const QPointer<LocalSystemNotifier> self(this);
    // Only the first call probes and stores its click handler. Later calls wait for or read the
    // outcome, and their handler is ignored.
    if (stage_ == Stage::idle) {
        stage_ = Stage::preparing;
        clicked_ = std::move(clicked);
        if (!bus_.isConnected()) {
            unavailable(QStringLiteral("no session bus"));
            co_return false;
        }
        // The capabilities themselves are not read; the call only shows whether a server answers.
        auto watcher = std::make_unique<QDBusPendingCallWatcher>(
            bus_.asyncCall(callOf(QStringLiteral("GetCapabilities")), kCallTimeoutMs));
        auto finishing = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
        co_await finishing;
        if (!self)
            co_return false;
        if (watcher->isError()) {
            unavailable(watcher->error().message());
            co_return false;
        }
        // Connected before the queue runs, so that the first notice's click or close already has a
        // receiver.
        bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onClosed(uint, uint)));
        // Set before the signal, because the waiting prepare calls look at the stage when they
        // wake.
        stage_ = Stage::ready;
        emit prepared(true);
        while (!waiting_.empty()) {
            // Taken off the queue before it runs, so an operation that changes the queue does not
            // disturb the loop.
            const std::function<void()> operation = std::move(waiting_.front());
            waiting_.pop_front();
            operation();
        }
        co_return true;
    }
    while (stage_ == Stage::preparing) {
        auto preparing = qCoro(this, &LocalSystemNotifier::prepared);
        co_await preparing;
        if (!self)
            co_return false;
    }
    co_return stage_ == Stage::ready;
}

void LocalSystemNotifier::unavailable(const QString &failure) {
    if (stage_ != Stage::unavailable)
        appLog(QStringLiteral("System notifications are unavailable: ") + failure);
    stage_ = Stage::unavailable;
    // Queued operations are dropped, not run later.
    waiting_.clear();
    emit prepared(false);
}

// Before prepare, or once the service is unavailable, the operation is dropped without a word.
void LocalSystemNotifier::whenReady(std::function<void()> operation) {
    if (stage_ == Stage::ready)
        operation();
    else if (stage_ == Stage::preparing)
        waiting_.push_back(std::move(operation));
}

void LocalSystemNotifier::show(int id, const QString &title, const QString &body, const QString &payload) {
    // Everything is captured by value because the operation may wait in the queue. The task's
    // handle is dropped at once, but a QCoro task starts right away and carries on without it.
    whenReady([this, id, title, body, payload] { QCoro::Task<void> showing = notify(id, title, body, payload); });
}

// The strings are taken by value, since references could dangle once the coroutine is suspended.
QCoro::Task<void> LocalSystemNotifier::notify(int id, QString title, QString body, QString payload) {
    const QPointer<LocalSystemNotifier> self(this);
    const auto known = serverIds_.find(id);
    // 0 asks for a new notice. If id 7 is already shown as 42, passing 42 replaces that notice.
    const uint replaces = known == serverIds_.end() ? 0 : known->second;
    inFlight_.insert(id);
    // The action named "default" is what a click reports back, and onActionInvoked accepts no
    // other.
    const QVariantList arguments{
        QStringLiteral("Pelto"), replaces, QString(), title, body, QStringList{QStringLiteral("default"), title},
        QVariantMap{},           -1};
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(
        bus_.asyncCall(callOf(QStringLiteral("Notify"), arguments), kCallTimeoutMs));
    auto finishing = qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_await finishing;
    if (!self)
        co_return;
    inFlight_.erase(id);
    // The mark is removed even if the call failed, so an old cancel cannot hit a later notice with
    // the same id.
    const bool cancelled = cancelled_.erase(id) > 0;
    const QDBusMessage reply = watcher->reply();
    if (watcher->isError() || reply.arguments().isEmpty()) {
        appLog(QStringLiteral("A system notification failed: ") + watcher->error().message());
        co_return;
    }
    const uint serverId = reply.arguments().first().toUInt();
    // The server may answer with a new id despite the replacement; the old id's payload is then of
    // no use.
    if (replaces != 0 && replaces != serverId)
        payloads_.erase(replaces);
    // Cancelled while the server was still answering: it goes now.
    if (cancelled) {
        serverIds_.erase(id);
        close(serverId);
        co_return;
    }
    serverIds_[id] = serverId;
    payloads_[serverId] = payload;
}

void LocalSystemNotifier::close(uint serverId) {
    // Goes first, so a click that arrives while the notice is closing finds no payload and is
    // ignored.
    payloads_.erase(serverId);
    // Not awaited: a failure is logged by the watcher and changes nothing here.
    auto *watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(callOf(QStringLiteral("CloseNotification"), {serverId}), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher] {
        if (watcher->isError())
            appLog(QStringLiteral("A system notification failed: ") + watcher->error().message());
        watcher->deleteLater();
    });
}

void LocalSystemNotifier::cancel(int id) {
    whenReady([this, id] {
        // An id can be shown and in flight at once, when a notice is being replaced. The shown one
        // is closed now and the new one when its reply arrives.
        if (inFlight_.contains(id))
            cancelled_.insert(id);
        const auto known = serverIds_.find(id);
        if (known == serverIds_.end())
            return;
        const uint serverId = known->second;
        serverIds_.erase(known);
        close(serverId);
    });
}

void LocalSystemNotifier::cancelAll() {
    whenReady([this] {
        cancelled_.insert(inFlight_.begin(), inFlight_.end());
        // The map is emptied first and the loop walks the old content, so nothing done while
        // closing can alter what it iterates over.
        for (const auto &[id, serverId] : std::exchange(serverIds_, {}))
            close(serverId);
    });
}

void LocalSystemNotifier::onActionInvoked(uint serverId, const QString &action) {
    // An id without a payload is unknown here or already closed.
    const auto found = payloads_.find(serverId);
    if (action != QLatin1String("default") || found == payloads_.end() || !clicked_)
        return;
    const std::function<void(const QString &)> clicked = clicked_;
    clicked(found->second);
}

void LocalSystemNotifier::onClosed(uint serverId, uint) {
    // The server forgets a closed notice; a newer notice of that chat is a new one.
    for (auto it = serverIds_.begin(); it != serverIds_.end(); ++it)
        if (it->second == serverId) {
            serverIds_.erase(it);
            // The loop must end here because the erased iterator cannot be advanced.
            break;
        }
    payloads_.erase(serverId);
}

}  // namespace pelto
