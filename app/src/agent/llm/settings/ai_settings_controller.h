#pragma once
// Owns the app's one AiSettings record under its preference key: loads it on first use, publishes
// each new record to every watcher at once, and saves the whole record after each change. Each
// setter brings its value into range instead of failing. It also keeps the catalog's model prices
// fresh, reading them at most once a day unless asked to.

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "agent/llm/catalog/model_catalog.h"
#include "agent/llm/http/http_client.h"
#include "shared/models/ai_settings.h"
#include "shared/storage/preferences.h"

namespace pelto::llm {

inline constexpr char kAiSettingsKey[] = "ai_settings.v1";

class AiSettingsController : public QObject {
    Q_OBJECT

public:
    // `catalogClient` reads the model catalog at `catalog`; it is closed with the controller.
    AiSettingsController(std::shared_ptr<Preferences> preferences, std::shared_ptr<HttpClient> catalogClient,
                         ModelCatalogSource catalog = {}, QObject *parent = nullptr);
    ~AiSettingsController() override;

    // The current record, loaded from the preferences the first time.
    const AiSettings &settings();
    QCoro::Task<AiSettings> loaded();

    // Each publishes its new record at once; the task completes when the record is saved, and
    // fails with the store's error when it could not be.
    QCoro::Task<void> setProvider(AiProvider provider);
    QCoro::Task<void> setModel(AiProvider provider, QString modelId);
    QCoro::Task<void> setLightModel(std::optional<ModelChoice> choice);
    QCoro::Task<void> setThinking(ThinkingLevel level);
    QCoro::Task<void> setAgent(std::optional<QString> agentId);
    QCoro::Task<void> setExternalAgentEnabled(QString agentId, bool enabled);
    QCoro::Task<void> setExternalAgentExecutable(QString agentId, QString path);
    QCoro::Task<void> setExternalAgentOption(QString agentId, QString optionId, std::optional<QString> value);
    QCoro::Task<void> setMaxToolTurns(int turns);
    QCoro::Task<void> setBaseUrl(AiProvider provider, QString url);
    QCoro::Task<void> setAutoCompactTokens(qint64 tokens);
    QCoro::Task<void> setSpendLimit(double dollars);
    QCoro::Task<void> setInstructions(QString text);
    QCoro::Task<void> setOutputStyle(QString name);
    QCoro::Task<void> setModelName(QString modelId, QString name);
    QCoro::Task<void> setModelHidden(QString modelId, bool hidden);
    QCoro::Task<void> setModelPrice(QString modelId, std::optional<ModelPrice> price);
    QCoro::Task<void> removeModel(AiProvider provider, QString modelId);
    QCoro::Task<void> setSandbox(bool on);
    QCoro::Task<void> setSandboxNetwork(bool on);
    QCoro::Task<void> setGenerativeUi(bool on);
    QCoro::Task<void> setClearOldToolOutputs(bool on);
    QCoro::Task<void> setComputerUse(bool on);
    QCoro::Task<void> setComputerUseApp(QString app, bool allowed = true);
    QCoro::Task<void> setUpdateModelPrices(bool on);
    // Reads the catalog when catalog prices are on and the last read is a day old (or `force`).
    QCoro::Task<void> refreshModelPrices(bool force = false, std::optional<QDateTime> now = std::nullopt);

signals:
    void changed();

private:
    using Change = std::function<void(AiSettings &)>;
    // Applies the change to the current record, publishes the result and saves it.
    QCoro::Task<void> update(const Change &change);
    void load();
    void startRefresh();

    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<HttpClient> catalogClient_;
    ModelCatalogSource catalog_;
    std::optional<AiSettings> settings_;
};

}  // namespace pelto::llm
