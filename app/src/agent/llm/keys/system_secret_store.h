#pragma once
// The desktop's keyring (the Secret Service, through qtkeychain) as a SecretStore. Every call is held
// to a time limit, so a session bus that never answers cannot leave a key read waiting for ever; a
// call that runs out of time counts as an unreachable keyring. Plain-file fallbacks of the library
// stay off: a secret is never written where any program of the user could read it.

#include <chrono>

#include "agent/llm/keys/secret_store.h"

namespace QKeychain {
class Job;
}

namespace pelto::llm {

// The service every item of the app lies under; items stored under another name are not found.
inline constexpr char kKeyringService[] = "com.velmarka.pelto";

class SystemSecretStore : public SecretStore {
public:
    // 10 s: the keyring answers in milliseconds, or prompts to unlock itself, which a user does in a
    // few seconds; a bus that has not answered by then is not going to.
    explicit SystemSecretStore(QString service = QString::fromLatin1(kKeyringService),
                               std::chrono::milliseconds timeout = std::chrono::seconds(10));

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString value) override;
    QCoro::Task<void> remove(QString name) override;

private:
    // Starts the job and waits for it; the job is deleted when it finishes, even after a time-out.
    QCoro::Task<bool> finished(QKeychain::Job *job);

    QString service_;
    std::chrono::milliseconds timeout_;
};

}  // namespace pelto::llm
