/*
 * Lets reads reach the store one at a time through a ticket queue, and remembers a KeyringError so
 * that later reads fail at once without asking. Writes and removes skip the queue, and one that
 * succeeds clears the remembered error.
 */
#include "agent/llm/keys/keyring_storage.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

#include "agent/llm/keys/keyring_error.h"

namespace pelto::llm {

KeyringStorage::KeyringStorage(std::shared_ptr<SecretStore> store, QObject *parent)
    : QObject(parent), store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> KeyringStorage::read(QString name) {
    const quint64 ticket = nextTicket_++;
    // turnEnded wakes every waiting read, so each checks its own number: with serving_ at 4,
    // ticket 5 waits until it becomes 5.
    while (serving_ != ticket) {
        auto turn = qCoro(this, &KeyringStorage::turnEnded);
        co_await turn;
    }
    // Whatever happens below, the next read gets its turn; it starts from the event loop, so it never
    // runs inside this one's unwinding.
    struct PassTurn {
        KeyringStorage *storage;
        ~PassTurn() {
            ++storage->serving_;
            QTimer::singleShot(0, storage, [storage = storage] { emit storage->turnEnded(); });
        }
    } passTurn{this};

    // Checked after the wait, so reads queued behind a failing one fail with it.
    if (failure_)
        std::rethrow_exception(failure_);
    try {
        co_return co_await store_->read(std::move(name));
    } catch (const KeyringError &) {
        failure_ = std::current_exception();
        throw;
    }
}

QCoro::Task<void> KeyringStorage::changing(std::function<QCoro::Task<void>()> operation) {
    co_await operation();
    // Not reached when the operation throws, so the remembered failure stays.
    failure_ = nullptr;
}

QCoro::Task<void> KeyringStorage::write(QString name, QString value) {
    std::function<QCoro::Task<void>()> operation = [store = store_, name, value] { return store->write(name, value); };
    co_await changing(std::move(operation));
}

QCoro::Task<void> KeyringStorage::remove(QString name) {
    std::function<QCoro::Task<void>()> operation = [store = store_, name] { return store->remove(name); };
    co_await changing(std::move(operation));
}

}  // namespace pelto::llm
