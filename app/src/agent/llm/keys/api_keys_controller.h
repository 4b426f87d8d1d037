#pragma once
// Holds the user's API keys: read from the secure store when first asked for, laid over with the
// keys kept only for this session and with the providers marked to run without a key. Screens and
// the model layer watch its state; the key dialog saves, clears or keeps keys through it.
//
// When the desktop has no reachable keyring, keys the user enters are kept in memory for the session
// only, and the state carries the sentence that tells the user why. A key is never written to a
// plain file or a log.

#include <QObject>
#include <memory>
#include <optional>

#include "agent/llm/keys/api_keys.h"
#include "agent/llm/keys/keyring_storage.h"
#include "shared/storage/preferences.h"

namespace pelto::llm {

struct ApiKeysState {
    bool loading = true;
    ApiKeys keys;
    // Why keys are kept only until the app quits; none while the keyring works.
    std::optional<QString> keyringProblem;

    bool operator==(const ApiKeysState &) const = default;
};

// The preference that lists the providers marked to run without a key, by enumeration name.
inline constexpr char kKeylessProvidersKey[] = "keyless_providers";

class ApiKeysController : public QObject {
    Q_OBJECT

public:
    ApiKeysController(std::shared_ptr<KeyringStorage> storage, std::shared_ptr<Preferences> preferences,
                      QObject *parent = nullptr);

    const ApiKeysState &state() const { return state_; }

    // The keys once the first read has finished; starts that read when nothing has yet.
    QCoro::Task<ApiKeys> loaded();
    // Reads every key again and publishes the result.
    QCoro::Task<ApiKeys> build();

    // Stores the trimmed key; an empty one clears a provider that needs a key, and marks one that
    // can run without a key as keyless.
    QCoro::Task<void> save(AiProvider provider, QString key);
    QCoro::Task<void> clear(AiProvider provider);
    // Uses the key until the app quits without storing it anywhere.
    void keepForSession(AiProvider provider, const QString &key);
    bool isSessionOnly(AiProvider provider) const { return sessionKeys_.contains(provider); }

signals:
    void changed();
    // A read of every key has finished, whether or not it changed anything.
    void keysRead();

private:
    void publish(ApiKeysState state);
    void startBuild();
    // The providers marked keyless, in provider order.
    std::vector<AiProvider> keylessProviders() const;
    // Returns whether the provider was marked before.
    QCoro::Task<bool> setKeyless(AiProvider provider, bool keyless);
    static QString problemSentence(const QString &error);

    std::shared_ptr<KeyringStorage> storage_;
    std::shared_ptr<Preferences> preferences_;
    ApiKeys sessionKeys_;
    ApiKeysState state_;
    bool buildStarted_ = false;
    bool built_ = false;  // a first read of the keyring has finished
};

}  // namespace pelto::llm
