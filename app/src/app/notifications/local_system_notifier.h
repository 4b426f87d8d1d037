#pragma once
// The desktop's notifications through the freedesktop.org service on the session bus. The server
// gives each notice its own number; it is kept per app number so a newer notice replaces the older
// one and a cancel closes it, also one cancelled while the server was still answering. Every call is asynchronous with
// a time-out; calls made while the service is being set up wait for it and then run in the order they were made.

#include <QDBusConnection>
#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <set>

#include "app/notifications/system_notifier.h"

namespace pelto {

class LocalSystemNotifier : public QObject, public SystemNotifier {
    Q_OBJECT

public:
    static constexpr int kCallTimeoutMs = 5000;

    explicit LocalSystemNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    QCoro::Task<bool> prepare(std::function<void(const QString &payload)> clicked) override;
    void show(int id, const QString &title, const QString &body, const QString &payload) override;
    void cancel(int id) override;
    void cancelAll() override;

signals:
    void prepared(bool ready);

private slots:
    void onActionInvoked(uint serverId, const QString &action);
    void onClosed(uint serverId, uint reason);

private:
    enum class Stage { idle, preparing, ready, unavailable };

    void whenReady(std::function<void()> operation);
    void unavailable(const QString &failure);
    QCoro::Task<void> notify(int id, QString title, QString body, QString payload);
    void close(uint serverId);

    QDBusConnection bus_;
    Stage stage_ = Stage::idle;
    std::function<void(const QString &)> clicked_;
    std::deque<std::function<void()>> waiting_;
    std::map<int, uint> serverIds_;
    std::map<uint, QString> payloads_;
    // Notices the server has not answered for yet, and those of them cancelled meanwhile.
    std::set<int> inFlight_;
    std::set<int> cancelled_;
};

}  // namespace pelto
