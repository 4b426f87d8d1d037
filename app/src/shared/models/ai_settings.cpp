#include "shared/models/ai_settings.h"

#include <algorithm>

namespace pelto {

const QStringList &AiSettings::defaultAllowedCommands() {
    static const QStringList commands = {
        QStringLiteral("ls"),        QStringLiteral("pwd"),          QStringLiteral("cat"),
        QStringLiteral("head"),      QStringLiteral("tail"),         QStringLiteral("wc"),
        QStringLiteral("grep"),      QStringLiteral("rg"),           QStringLiteral("which"),
        QStringLiteral("echo"),      QStringLiteral("find"),         QStringLiteral("stat"),
        QStringLiteral("nl"),        QStringLiteral("du"),           QStringLiteral("git status"),
        QStringLiteral("git diff"),  QStringLiteral("git log"),      QStringLiteral("git show"),
        QStringLiteral("git blame"), QStringLiteral("git ls-files"), QStringLiteral("git rev-parse"),
    };
    return commands;
}

const QStringList &AiSettings::defaultAskCommands() {
    static const QStringList commands = {
        QStringLiteral("rm"),        QStringLiteral("sudo"),
        QStringLiteral("git push"),  QStringLiteral("git reset --hard"),
        QStringLiteral("git clean"), QStringLiteral("chmod"),
        QStringLiteral("chown"),     QStringLiteral("dd"),
        QStringLiteral("mkfs"),
    };
    return commands;
}

QString AiSettings::modelFor(AiProvider p) const {
    const auto it = models.find(p);
    return it != models.end() ? it->second : providerInfo(p).defaultModel;
}

QString AiSettings::modelLabel(AiProvider p, const QString &id) const {
    if (const auto named = modelNames.find(id); named != modelNames.end())
        return named->second;
    for (const AiModelOption &option : providerInfo(p).models)
        if (option.id == id)
            return option.label;
    return id;
}

QStringList AiSettings::modelsFor(AiProvider p) const {
    QStringList ids;
    for (const AiModelOption &option : providerInfo(p).models)
        ids.append(option.id);
    if (const auto custom = customModels.find(p); custom != customModels.end())
        ids.append(custom->second);
    const QString chosen = modelFor(p);
    if (!ids.contains(chosen))
        ids.append(chosen);
    return ids;
}

QStringList AiSettings::pickerModelsFor(AiProvider p) const {
    const QString chosen = modelFor(p);
    QStringList ids;
    for (const QString &id : modelsFor(p))
        if (id == chosen || !hiddenModels.contains(id))
            ids.append(id);
    return ids;
}

qint64 AiSettings::compactAtTokens() const {
    if (autoCompactTokens < 1)
        return 0;
    const std::optional<qint64> window = contextWindowOf(provider, model());
    if (!window)
        return autoCompactTokens;
    return std::min(autoCompactTokens, *window * 4 / 5);
}

AiSettings AiSettings::usingModel(const std::optional<ChatModel> &chatModel) const {
    if (!chatModel)
        return *this;
    AiSettings copy = *this;
    copy.provider = chatModel->provider;
    copy.models[chatModel->provider] = chatModel->id;
    return copy;
}

ExternalAgentSetup AiSettings::externalAgentSetup(const QString &agentId) const {
    for (const auto &[id, setup] : externalAgents)
        if (id == agentId)
            return setup;
    return {};
}

std::optional<ModelPrice> AiSettings::listPriceFor(const QString &modelId) const {
    if (updateModelPrices)
        if (const auto fetched = catalogPrices.find(modelId); fetched != catalogPrices.end())
            return fetched->second;
    const auto &table = listPrices();
    if (const auto row = table.find(modelId); row != table.end())
        return row->second;
    return std::nullopt;
}

}  // namespace pelto
