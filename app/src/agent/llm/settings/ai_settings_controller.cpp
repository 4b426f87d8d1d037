/*
 * Keeps the settings record in memory, changes it through small setters and writes it back whole.
 * A setter captures its arguments in a change function and passes it to update(), which applies it
 * to a copy of the record, publishes the copy and then waits for the save. The record is loaded by
 * the first call that needs it, and loading may start a catalog read that goes on in the
 * background. Values equal to a default are mostly stored as no entry, so a record set back to its
 * defaults compares equal to a fresh one.
 */
#include "agent/llm/settings/ai_settings_controller.h"

#include <QDebug>
#include <QPointer>

#include "agent/llm/base_url.h"
#include "shared/core/json.h"

namespace pelto::llm {

namespace {

const QString kKey = QString::fromLatin1(kAiSettingsKey);

// One day, after which catalog prices are read again.
constexpr qint64 kRefreshAfterMs = 24LL * 60 * 60 * 1000;

// Replaces the agent's entry by removing it and appending the new setup, so the list ends with the
// agent changed last. A standard setup is only removed, not appended, which keeps agents without
// settings of their own out of the record.
void moveAgentToEnd(ExternalAgentSetups &agents, const QString &agentId, const ExternalAgentSetup &setup) {
    std::erase_if(agents, [&agentId](const auto &entry) { return entry.first == agentId; });
    if (!setup.isStandard())
        agents.emplace_back(agentId, setup);
}

}  // namespace

AiSettingsController::AiSettingsController(std::shared_ptr<Preferences> preferences,
                                           std::shared_ptr<HttpClient> catalogClient, ModelCatalogSource catalog,
                                           QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), catalogClient_(std::move(catalogClient)),
      catalog_(std::move(catalog)) {}

// Closes the catalog client along with the controller; a null client is allowed here.
AiSettingsController::~AiSettingsController() {
    if (catalogClient_)
        catalogClient_->close();
}

// The reference points into `settings_`, which later changes assign to in place, so a caller who
// needs the values as they are now must copy them.
const AiSettings &AiSettingsController::settings() {
    if (!settings_)
        load();
    return *settings_;
}

// Gives the caller a copy, so later changes don't show in it.
QCoro::Task<AiSettings> AiSettingsController::loaded() {
    AiSettings current = settings();
    co_return current;
}

// Reads the stored record, or settles on the default when there is none or it can't be read. The
// errors thrown in the try block share one way out with those of fromJson.
void AiSettingsController::load() {
    // Set before anything else, for two reasons: a failure below leaves the default in place, and
    // the refresh started at the end calls settings(), which would load again if this were still
    // empty.
    settings_ = AiSettings();
    if (const std::optional<Json> stored = preferences_->value(kKey)) {
        try {
            // Written as the object itself; the object's JSON text inside a string reads too.
            std::optional<Json> object = stored;
            if (stored->is_string())
                object = parseJson(stored->get<QString>().toUtf8());
            if (!object)
                throw std::runtime_error("the stored text isn't JSON");
            if (!object->is_object())
                throw std::runtime_error("the stored value isn't a JSON object");
            settings_ = AiSettings::fromJson(*object);
        } catch (const std::exception &e) {
            const QString reason = QString::fromUtf8(e.what());
            qDebug().noquote() << QStringLiteral("Discarding unreadable AI settings: ") + reason;
            // Kept beside the preferences, so the default record saved later never destroys the
            // only copy of what the user had.
            preferences_->keepUnreadable(kKey, reason);
        }
    }
    if (settings_->updateModelPrices)
        startRefresh();
}

// The pointer is a parameter and not a capture: a coroutine keeps its parameters in its own frame,
// while captures would die with the temporary lambda at the end of this statement. The task is
// dropped, so an exception has to be caught and logged inside, as nobody awaits it.
void AiSettingsController::startRefresh() {
    // Runs on by itself: loading never waits for the network.
    [](QPointer<AiSettingsController> self) -> QCoro::Task<void> {
        try {
            if (self)
                co_await self->refreshModelPrices();
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Couldn't save the model catalog's prices: ") +
                                        QString::fromUtf8(e.what());
        }
    }(this);
}

// Everything up to the save runs without suspending, and a QCoro task starts when it is called. A
// second setter called right after the first therefore begins with the first one's result, even if
// neither save is done. The record is written even when the change made no difference.
QCoro::Task<void> AiSettingsController::update(const Change &change) {
    AiSettings next = settings();
    change(next);
    // Watchers hear only of real differences; settings() above has made sure that `settings_`
    // holds a value.
    if (next != *settings_) {
        settings_ = next;
        emit changed();
    }
    // A copy held by this coroutine, so the store outlives a controller destroyed during the save.
    std::shared_ptr<Preferences> preferences = preferences_;
    co_await preferences->setValue(kKey, next.toJson());
}

QCoro::Task<void> AiSettingsController::setProvider(AiProvider provider) {
    const Change change = [provider](AiSettings &s) { s.provider = provider; };
    co_await update(change);
}

// Chooses a model for the provider and remembers an id outside the built-in list as a custom one.
// A blank id changes and saves nothing.
QCoro::Task<void> AiSettingsController::setModel(AiProvider provider, QString modelId) {
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        co_return;
    const Change change = [provider, id](AiSettings &s) {
        const AiProviderInfo &info = providerInfo(provider);
        // The default model is stored as no entry, so going back to it only removes the old
        // choice. A custom id chosen earlier stays in the custom list.
        s.models.erase(provider);
        if (id != info.defaultModel)
            s.models[provider] = id;
        const bool builtIn =
            std::any_of(info.models.begin(), info.models.end(), [&id](const AiModelOption &o) { return o.id == id; });
        // Indexing creates an empty list where there was none; it is removed again below, or the
        // record would differ from one that never had it.
        QStringList &custom = s.customModels[provider];
        if (!builtIn && !custom.contains(id))
            custom.append(id);
        if (custom.isEmpty())
            s.customModels.erase(provider);
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setLightModel(std::optional<ModelChoice> choice) {
    const Change change = [choice](AiSettings &s) { s.lightModel = choice; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setThinking(ThinkingLevel level) {
    const Change change = [level](AiSettings &s) { s.thinking = level; };
    co_await update(change);
}

// An id whose agent isn't enabled counts as no agent, so asking for one also clears an earlier
// choice.
QCoro::Task<void> AiSettingsController::setAgent(std::optional<QString> agentId) {
    const Change change = [agentId](AiSettings &s) {
        s.agent = agentId && s.externalAgentSetup(*agentId).enabled() ? agentId : std::nullopt;
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setExternalAgentEnabled(QString agentId, bool enabled) {
    const Change change = [agentId, enabled](AiSettings &s) {
        moveAgentToEnd(s.externalAgents, agentId, s.externalAgentSetup(agentId).withEnabled(enabled));
        // A default agent that is being turned off can't stay the default.
        if (!enabled && s.agent == agentId)
            s.agent.reset();
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setExternalAgentExecutable(QString agentId, QString path) {
    const Change change = [agentId, path](AiSettings &s) {
        moveAgentToEnd(s.externalAgents, agentId, s.externalAgentSetup(agentId).withExecutable(path.trimmed()));
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setExternalAgentOption(QString agentId, QString optionId,
                                                               std::optional<QString> value) {
    // The option is removed and, if it has a value, appended again, so it is present at most once
    // and moves to the end. Without a value it is just removed. If that makes the setup a standard
    // one, the agent leaves the list too.
    const Change change = [agentId, optionId, value](AiSettings &s) {
        const ExternalAgentSetup setup = s.externalAgentSetup(agentId);
        TextMap options = setup.options();
        std::erase_if(options, [&optionId](const auto &entry) { return entry.first == optionId; });
        if (value)
            options.emplace_back(optionId, *value);
        moveAgentToEnd(s.externalAgents, agentId, setup.withOptions(std::move(options)));
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setMaxToolTurns(int turns) {
    // Brought into 1 to 100: 0 becomes 1 and 500 becomes 100.
    const Change change = [turns](AiSettings &s) { s.maxToolTurns = std::clamp(turns, 1, 100); };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setBaseUrl(AiProvider provider, QString url) {
    const QString trimmed = withoutTrailingSlashes(url.trimmed());
    const Change change = [provider, trimmed](AiSettings &s) {
        // The old address goes first. A blank address, or one equal to the provider's default
        // after the slashes are cut, then stays without an entry.
        s.baseUrls.erase(provider);
        if (!trimmed.trimmed().isEmpty() && trimmed != providerInfo(provider).defaultBaseUrl)
            s.baseUrls[provider] = trimmed;
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setAutoCompactTokens(qint64 tokens) {
    // A negative count becomes 0.
    const Change change = [tokens](AiSettings &s) { s.autoCompactTokens = std::max<qint64>(tokens, 0); };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setSpendLimit(double dollars) {
    // Not-a-number is no limit a user meant; it counts as none, like a negative one.
    const Change change = [dollars](AiSettings &s) { s.spendLimit = dollars > 0 ? dollars : 0; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setInstructions(QString text) {
    const Change change = [text](AiSettings &s) { s.instructions = text.trimmed(); };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setOutputStyle(QString name) {
    const Change change = [name](AiSettings &s) {
        const QString trimmed = name.trimmed();
        // A blank name selects the style called "default", so the stored name isn't empty.
        s.outputStyle = trimmed.isEmpty() ? QStringLiteral("default") : trimmed;
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setModelName(QString modelId, QString name) {
    const Change change = [modelId, name](AiSettings &s) {
        const QString trimmed = name.trimmed();
        // A blank name, or one that merely repeats the id, removes the custom name.
        s.modelNames.erase(modelId);
        if (!trimmed.isEmpty() && trimmed != modelId)
            s.modelNames[modelId] = trimmed;
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setModelHidden(QString modelId, bool hidden) {
    const Change change = [modelId, hidden](AiSettings &s) {
        // Removed first even when hiding, so an id hidden twice is listed once.
        s.hiddenModels.removeAll(modelId);
        if (hidden)
            s.hiddenModels.append(modelId);
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setModelPrice(QString modelId, std::optional<ModelPrice> price) {
    const Change change = [modelId, price](AiSettings &s) {
        // No price, or one equal to the list price, leaves the model without a price of its own.
        s.modelPrices.erase(modelId);
        if (price && price != s.listPriceFor(modelId))
            s.modelPrices[modelId] = *price;
    };
    co_await update(change);
}

// Forgets a custom model together with the choice, name, price and hidden mark that belong to it.
// For a built-in model the option itself remains, but those settings are cleared as well.
QCoro::Task<void> AiSettingsController::removeModel(AiProvider provider, QString modelId) {
    const Change change = [provider, modelId](AiSettings &s) {
        if (const auto custom = s.customModels.find(provider); custom != s.customModels.end()) {
            custom->second.removeOne(modelId);
            // As in setModel, a provider without custom models has no entry.
            if (custom->second.isEmpty())
                s.customModels.erase(custom);
        }
        // The choice is dropped only if it is this model; the provider then goes back to its
        // default.
        if (const auto chosen = s.models.find(provider); chosen != s.models.end() && chosen->second == modelId)
            s.models.erase(chosen);
        // Hidden marks, names and prices are kept by model id alone, so they go whichever provider
        // the id is used with.
        s.hiddenModels.removeAll(modelId);
        s.modelNames.erase(modelId);
        s.modelPrices.erase(modelId);
    };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setSandbox(bool on) {
    const Change change = [on](AiSettings &s) { s.sandbox = on; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setSandboxNetwork(bool on) {
    const Change change = [on](AiSettings &s) { s.sandboxNetwork = on; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setGenerativeUi(bool on) {
    const Change change = [on](AiSettings &s) { s.generativeUi = on; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setClearOldToolOutputs(bool on) {
    const Change change = [on](AiSettings &s) { s.clearOldToolOutputs = on; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setComputerUse(bool on) {
    const Change change = [on](AiSettings &s) { s.computerUse = on; };
    co_await update(change);
}

QCoro::Task<void> AiSettingsController::setComputerUseApp(QString app, bool allowed) {
    const Change change = [app, allowed](AiSettings &s) {
        if (allowed)
            s.computerUseApps.insert(app);
        else
            s.computerUseApps.erase(app);
    };
    co_await update(change);
}

// Turning catalog prices on also waits for the read that follows the save, unless the last read is
// recent enough.
QCoro::Task<void> AiSettingsController::setUpdateModelPrices(bool on) {
    const Change change = [on](AiSettings &s) {
        s.updateModelPrices = on;
        // The time goes with the prices. If it stayed, turning the setting on again within a day
        // would find the read not due and leave the prices empty.
        if (!on) {
            s.catalogPrices.clear();
            s.catalogFetchedAt.reset();
        }
    };
    co_await update(change);
    if (on)
        co_await refreshModelPrices();
}

// Fetches the catalog's prices and stores them with the time of the read. `force` skips the check
// of their age, but not the setting that turns catalog prices off.
QCoro::Task<void> AiSettingsController::refreshModelPrices(bool force, std::optional<QDateTime> now) {
    // Taken before the wait, since the controller can be destroyed while the request is under way.
    QPointer<AiSettingsController> self(this);
    // The time before the request, not after it, is what gets stored as the time of the read.
    const QDateTime started = now.value_or(QDateTime::currentDateTime());
    const AiSettings &current = settings();
    if (!current.updateModelPrices)
        co_return;
    if (!force && current.catalogFetchedAt) {
        // Two hours are 7,200,000 ms, less than the 86,400,000 of a day, so nothing is read. A
        // clock set back gives a negative number, which is also less.
        const qint64 sinceMs = current.catalogFetchedAt->msecsTo(started);
        if (sinceMs < kRefreshAfterMs)
            co_return;  // also when the clock now reads earlier than the last read
    }
    std::optional<ModelPrices> prices = co_await fetchModelCatalog(catalogClient_, catalog_);
    // The setting is looked up again because it may have been turned off during the wait, and
    // prices stored then would undo the clearing. Without prices the old ones and their time stay,
    // so a read that was due is still due.
    if (!prices || !self || !self->settings().updateModelPrices)
        co_return;
    // Applied to the record as it is after the wait, so settings changed during the request aren't
    // overwritten.
    const Change change = [prices = std::move(*prices), started](AiSettings &s) {
        s.catalogPrices = prices;
        s.catalogFetchedAt = started;
    };
    co_await update(change);
}

}  // namespace pelto::llm
