/*
 * Builds the published key state from three sources in turn: the keyring, the keyless marks in the
 * preferences and the session keys, which win. loaded() starts the first build and waits for
 * keysRead; save, clear and keepForSession change the sources and publish an edited copy of the
 * state. The coroutines may outlive the controller, so they hold the storage in a local pointer
 * and check self after an await before using members again.
 */
#include "agent/llm/keys/api_keys_controller.h"

#include <QDebug>
#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "agent/llm/keys/keyring_error.h"

namespace pelto::llm {

ApiKeysController::ApiKeysController(std::shared_ptr<KeyringStorage> storage, std::shared_ptr<Preferences> preferences,
                                     QObject *parent)
    : QObject(parent), storage_(std::move(storage)), preferences_(std::move(preferences)) {}

QString ApiKeysController::problemSentence(const QString &error) {
    return QStringLiteral("The desktop's keyring can't be reached, so API keys are kept only until Pelto quits. %1")
        .arg(error);
}

void ApiKeysController::publish(ApiKeysState state) {
    // An equal state emits nothing, so waiting for a read to end relies on keysRead, not on
    // changed.
    if (state == state_)
        return;
    state_ = std::move(state);
    emit changed();
}

void ApiKeysController::startBuild() {
    // Set before the coroutine runs, so a second loaded() during the first read waits for it and
    // starts no other.
    buildStarted_ = true;
    // Runs on by itself; whoever waits watches the state.
    [](QPointer<ApiKeysController> self) -> QCoro::Task<void> {
        // self is a parameter because parameters live in the coroutine frame; a capture would die
        // with the temporary lambda at the first suspension.
        try {
            if (self)
                co_await self->build();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("API keys could not be loaded: ") + QString::fromUtf8(e.what());
        }
    }(this);
}

QCoro::Task<ApiKeys> ApiKeysController::loaded() {
    if (!buildStarted_)
        startBuild();
    QPointer<ApiKeysController> self(this);
    // Tests built_ before waiting: a build that finished without suspending has already emitted
    // keysRead, and waiting for it then could hang.
    while (self && !self->built_) {
        auto published = qCoro(this, &ApiKeysController::keysRead);
        co_await published;
    }
    ApiKeys keys = self ? self->state_.keys : ApiKeys();
    co_return keys;
}

QCoro::Task<ApiKeys> ApiKeysController::build() {
    buildStarted_ = true;
    QPointer<ApiKeysController> self(this);
    std::shared_ptr<KeyringStorage> storage = storage_;
    ApiKeys keys;
    std::optional<QString> problem;
    for (const AiProvider provider : allAiProviders) {
        std::optional<QString> stored;
        bool failed = false;
        try {
            stored = co_await storage->read(apiKeyStorageName(provider));
        } catch (const KeyringError &e) {
            failed = true;
            if (e.unreachable())
                problem = problemSentence(e.message());
            qDebug().noquote() << QStringLiteral("Failed to read API keys from secure storage: ") + e.message();
        } catch (const std::exception &e) {
            failed = true;
            qDebug().noquote() << QStringLiteral("Failed to read API keys from secure storage: ") +
                                      QString::fromUtf8(e.what());
        }
        // The first failure ends the reading, but what was read so far is still published. If the
        // third provider fails, the first two keep their keys and the rest are not asked.
        if (failed)
            break;
        if (!stored)
            continue;
        const QString key = stored->trimmed();
        // A blank stored value counts as no key for a provider with a key page, but as a valid
        // entry for one that may run without.
        if (!key.isEmpty() || !hasKeyPage(provider))
            keys.set(provider, key);
    }
    if (!self)
        co_return keys;
    // Marks fill gaps only, so a stored key is not replaced by the empty one.
    for (const AiProvider provider : keylessProviders()) {
        if (!keys.contains(provider))
            keys.set(provider, QString());
    }
    // Laid on last so a session key beats a stored one; set keeps the place of an entry that
    // exists.
    for (const auto &[provider, key] : sessionKeys_.entries())
        keys.set(provider, key);
    // Must precede keysRead, or the loop in loaded() would wake, find it false and wait again. It
    // is set after a failed read too, so loaded() does not retry.
    built_ = true;
    publish(ApiKeysState{false, keys, problem});
    emit keysRead();
    co_return keys;
}

QCoro::Task<void> ApiKeysController::save(AiProvider provider, QString key) {
    key = key.trimmed();
    if (key.isEmpty() && hasKeyPage(provider)) {
        co_await clear(provider);
        co_return;
    }
    QPointer<ApiKeysController> self(this);
    std::shared_ptr<KeyringStorage> storage = storage_;
    std::optional<QString> problem = state_.keyringProblem;
    if (!key.isEmpty()) {
        // Asked before the write, because a write that succeeds makes the storage forget the
        // failure.
        const bool hadFailure = storage->hasRememberedFailure();
        std::optional<QString> unreachable;
        try {
            co_await storage->write(apiKeyStorageName(provider), key);
        } catch (const KeyringError &e) {
            // A refusal goes to the caller with state, session keys and keyless marks unchanged.
            if (!e.unreachable())
                throw;
            unreachable = problemSentence(e.message());
        }
        if (!self)
            co_return;
        if (unreachable) {
            // Nowhere safe to store it: the key serves this session only, and the user is told so.
            sessionKeys_.set(provider, key);
            ApiKeysState next = state_;
            next.loading = false;
            next.keys.set(provider, key);
            next.keyringProblem = unreachable;
            publish(std::move(next));
            co_return;
        }
        // The write got through, so the keyring is reachable and the warning ends.
        problem.reset();
        co_await setKeyless(provider, false);
        if (!self)
            co_return;
        // The earlier build stopped at the failure, so later providers may be missing from the
        // state and everything is read again. The session key goes first, or build would lay it
        // over the key just stored.
        if (hadFailure) {
            sessionKeys_.remove(provider);
            co_await build();
            co_return;
        }
    } else {
        const std::optional<QString> current = state_.keys.keyOf(provider);
        // With no key held, or just a session one, the keyring is not asked, so a provider can be
        // marked keyless while the keyring is out of reach.
        if (current && !current->isEmpty() && !sessionKeys_.contains(provider))
            co_await storage->remove(apiKeyStorageName(provider));
        if (!self)
            co_return;
        co_await setKeyless(provider, true);
        if (!self)
            co_return;
    }
    sessionKeys_.remove(provider);
    // Copied after the awaits, so that changes published meanwhile are not overwritten.
    ApiKeysState next = state_;
    next.loading = false;
    next.keys.set(provider, key);
    next.keyringProblem = problem;
    publish(std::move(next));
}

QCoro::Task<void> ApiKeysController::clear(AiProvider provider) {
    QPointer<ApiKeysController> self(this);
    std::shared_ptr<KeyringStorage> storage = storage_;
    // Noted before the removal below, since the catch uses it to decide whether a keyring failure
    // matters.
    const bool hadSessionKey = sessionKeys_.contains(provider);
    sessionKeys_.remove(provider);
    const bool wasKeyless = co_await setKeyless(provider, false);
    try {
        co_await storage->remove(apiKeyStorageName(provider));
    } catch (const KeyringError &) {
        // Nothing to report when the key lived only in the session or in the keyless mark.
        if (!hadSessionKey && !wasKeyless)
            throw;
    }
    if (!self)
        co_return;
    ApiKeysState next = state_;
    next.loading = false;
    next.keys.remove(provider);
    publish(std::move(next));
}

void ApiKeysController::keepForSession(AiProvider provider, const QString &key) {
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return;
    sessionKeys_.set(provider, trimmed);
    ApiKeysState next = state_;
    // Ends loading but leaves built_ alone, so loaded() still reads the keyring.
    next.loading = false;
    next.keys.set(provider, trimmed);
    publish(std::move(next));
}

std::vector<AiProvider> ApiKeysController::keylessProviders() const {
    const QStringList names =
        preferences_->getStringList(QString::fromLatin1(kKeylessProvidersKey)).value_or(QStringList());
    std::vector<AiProvider> providers;
    for (const AiProvider provider : allAiProviders) {
        // Names of providers with a key page are ignored, so a stray "openAI" in the list has no
        // effect.
        if (!hasKeyPage(provider) && names.contains(aiProviderName(provider)))
            providers.push_back(provider);
    }
    return providers;
}

QCoro::Task<bool> ApiKeysController::setKeyless(AiProvider provider, bool keyless) {
    std::vector<AiProvider> providers = keylessProviders();
    const bool was = std::find(providers.begin(), providers.end(), provider) != providers.end();
    if (was == keyless)
        co_return was;
    if (keyless)
        providers.push_back(provider);
    else
        std::erase(providers, provider);
    QStringList names;
    // Writes the names in provider order, whatever order they were marked in; names that
    // keylessProviders() skipped drop out here.
    for (const AiProvider member : allAiProviders) {
        if (std::find(providers.begin(), providers.end(), member) != providers.end())
            names.append(aiProviderName(member));
    }
    std::shared_ptr<Preferences> preferences = preferences_;
    co_await preferences->setStringList(QString::fromLatin1(kKeylessProvidersKey), names);
    co_return was;
}

}  // namespace pelto::llm
