#pragma once
// Every setting of the app's own agent and of the outside coding agents, as one immutable value.
// A change is a copy followed by assignments; the settings controller saves the whole record.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "shared/core/json.h"
#include "shared/models/ai_provider.h"
#include "shared/models/chat_model.h"
#include "shared/models/external_agent_setup.h"
#include "shared/models/model_choice.h"
#include "shared/models/model_price.h"
#include "shared/models/thinking_level.h"

namespace pelto {

// Outside agents' setups by agent id, in the order they were added.
using ExternalAgentSetups = std::vector<std::pair<QString, ExternalAgentSetup>>;

struct AiSettings {
    AiProvider provider = AiProvider::gemini;
    std::map<AiProvider, QString> models;  // chosen model id per provider; none: the provider's default
    std::map<AiProvider, QStringList> customModels;
    QStringList hiddenModels;  // a set in insertion order, by id alone for all providers
    std::map<AiProvider, QString> baseUrls;
    QString instructions;
    QString outputStyle = QStringLiteral("default");
    // Web search is never turned on through these settings; kept so its readers have one answer.
    static constexpr bool webSearch = false;
    ThinkingLevel thinking = ThinkingLevel::medium;
    bool terminal = true;
    bool sandbox = true;
    bool sandboxNetwork = false;
    int maxToolTurns = 50;  // 1 to 100
    qint64 commandTimeoutSeconds = 60;
    QStringList allowedCommands = defaultAllowedCommands();
    QStringList askCommands = defaultAskCommands();
    std::map<QString, ModelPrice> modelPrices;  // the user's own, by model id
    bool updateModelPrices = false;
    std::map<QString, ModelPrice> catalogPrices;
    std::optional<QDateTime> catalogFetchedAt;
    std::map<QString, QString> modelNames;  // the user's display names by model id
    qint64 autoCompactTokens = 400000;      // 0: never summarise
    bool clearOldToolOutputs = true;
    double spendLimit = 0;  // dollars; 0: off
    bool computerUse = false;
    std::set<QString> computerUseApps;  // ordered by code units
    bool generativeUi = true;
    ExternalAgentSetups externalAgents;  // only setups that differ from the standard one
    std::optional<QString> agent;        // the default outside agent
    std::optional<ModelChoice> lightModel;

    static const QStringList &defaultAllowedCommands();
    static const QStringList &defaultAskCommands();

    // Keys in a fixed order; a value equal to its default is left out.
    Json toJson() const;
    // Tolerant where a wrong value has an obvious default, strict on types otherwise: throws
    // RecordFormatError when a present key has the wrong JSON type. `basePrompt` is the text that
    // opens every system prompt, used to migrate a legacy stored `systemPrompt`.
    static AiSettings fromJson(const Json &json, const QString &basePrompt = QString());

    QString model() const { return modelFor(provider); }
    QString modelFor(AiProvider p) const;
    QString modelLabel(AiProvider p, const QString &id) const;
    QStringList modelsFor(AiProvider p) const;
    QStringList pickerModelsFor(AiProvider p) const;
    // The conversation size at which summarising starts; 0 means never.
    qint64 compactAtTokens() const;
    // This record switched to a chat's own model; the record itself for none.
    AiSettings usingModel(const std::optional<ChatModel> &chatModel) const;
    ExternalAgentSetup externalAgentSetup(const QString &agentId) const;
    std::optional<ModelPrice> listPriceFor(const QString &modelId) const;

    // What remains of a legacy whole system prompt once the lines of the built-in base prompt are
    // taken out; the whole text when at most half of its lines come from the base prompt.
    static QString instructionsFromSystemPrompt(const QString &legacy, const QString &basePrompt);

    bool operator==(const AiSettings &) const = default;
};

}  // namespace pelto
