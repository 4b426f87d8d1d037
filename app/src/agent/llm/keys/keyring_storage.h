#pragma once
// The app's one way into the secure store, shared by the API keys and every other secret. Reads go
// one at a time in the order they were asked for, so the keyring never sees a burst of concurrent
// unlock prompts. Once a read has failed in the keyring itself, later reads fail at once with that
// same error instead of asking again, until a write or delete gets through.

#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "agent/llm/keys/secret_store.h"

namespace pelto::llm {

class KeyringStorage : public QObject {
    Q_OBJECT

public:
    explicit KeyringStorage(std::shared_ptr<SecretStore> store, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> read(QString name);
    QCoro::Task<void> write(QString name, QString value);
    QCoro::Task<void> remove(QString name);

    // Runs a write or delete at once (not behind the reads); success forgets the remembered failure.
    QCoro::Task<void> changing(std::function<QCoro::Task<void>()> operation);

    bool hasRememberedFailure() const { return static_cast<bool>(failure_); }

signals:
    // A read's turn is over; the next one in line may start.
    void turnEnded();

private:
    std::shared_ptr<SecretStore> store_;
    std::exception_ptr failure_;
    quint64 nextTicket_ = 0;
    quint64 serving_ = 0;
};

}  // namespace pelto::llm
