// The stored JSON form of the AI settings.
#include "shared/models/ai_settings.h"

#include "shared/models/record_reader.h"

#include <algorithm>

namespace pelto {

namespace {

template <typename Value, typename ToJson>
Json providerMapToJson(const std::map<AiProvider, Value> &map, ToJson toJson) {
    Json json = Json::object();
    for (const auto &[provider, value] : map)
        json[aiProviderName(provider).toStdString()] = toJson(value);
    return json;
}

template <typename Value, typename ToJson>
Json textKeyedToJson(const std::map<QString, Value> &map, ToJson toJson) {
    Json json = Json::object();
    for (const auto &[key, value] : map)
        json[key.toStdString()] = toJson(value);
    return json;
}

const auto asIs = [](const auto &value) { return Json(value); };
const auto priceJson = [](const ModelPrice &price) { return price.toJson(); };

QString dateTimeText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseDateTime(const QString &text) {
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

// Reads the keys of the stored record; every failure names the key at fault.
class SettingsReader {
public:
    explicit SettingsReader(const Json &json) : reader_(json, "the AI settings") {}

    const Json *object(const char *key) const {
        const Json *value = reader_.find(key);
        if (value && !value->is_object())
            reader_.fail(key, "is not an object");
        return value;
    }

    // Entries keyed by a provider's member name; others are skipped as the choices of a provider
    // this version does not know.
    template <typename Read>
    void forEachProvider(const char *key, Read read) const {
        const Json *map = object(key);
        if (!map)
            return;
        for (auto it = map->begin(); it != map->end(); ++it)
            if (const auto provider = aiProviderFromName(QString::fromStdString(it.key())))
                read(*provider, it.value());
    }

    QString text(const char *key, const Json &value) const {
        if (!value.is_string())
            reader_.fail(key, "holds a value that is not a string");
        return value.get<QString>();
    }

    QStringList texts(const char *key, const Json &value) const {
        if (!value.is_array())
            reader_.fail(key, "holds a value that is not a list of strings");
        QStringList list;
        for (const Json &item : value) {
            if (!item.is_string())
                reader_.fail(key, "holds a list item that is not a string");
            list.append(item.get<QString>());
        }
        return list;
    }

    std::optional<QStringList> textList(const char *key) const {
        const Json *value = reader_.find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_array())
            reader_.fail(key, "is not a list of strings");
        return texts(key, *value);
    }

    std::map<QString, ModelPrice> prices(const char *key) const {
        std::map<QString, ModelPrice> prices;
        if (const Json *map = object(key))
            for (auto it = map->begin(); it != map->end(); ++it)
                prices[QString::fromStdString(it.key())] = ModelPrice::fromJson(it.value());
        return prices;
    }

    bool flag(const char *key, bool fallback) const { return reader_.find(key) ? reader_.flag(key) : fallback; }

    // Trimmed text, or none when absent, not text or blank.
    std::optional<QString> nonBlank(const char *key) const {
        const Json *value = reader_.find(key);
        if (!value || !value->is_string())
            return std::nullopt;
        const QString trimmed = value->get<QString>().trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }

    const RecordReader &reader() const { return reader_; }

private:
    RecordReader reader_;
};

}  // namespace

Json AiSettings::toJson() const {
    const AiSettings defaults;
    Json json = Json::object();
    json["provider"] = aiProviderName(provider);
    if (!models.empty())
        json["models"] = providerMapToJson(models, asIs);
    if (!customModels.empty())
        json["customModels"] = providerMapToJson(customModels, asIs);
    if (!hiddenModels.isEmpty())
        json["hiddenModels"] = hiddenModels;
    if (!baseUrls.empty())
        json["baseUrls"] = providerMapToJson(baseUrls, asIs);
    if (!instructions.isEmpty())
        json["instructions"] = instructions;
    if (outputStyle != defaults.outputStyle)
        json["outputStyle"] = outputStyle;
    if (thinking != defaults.thinking)
        json["thinking"] = thinkingLevelToJson(thinking);
    if (!terminal)
        json["terminal"] = false;
    if (!sandbox)
        json["sandbox"] = false;
    if (sandboxNetwork)
        json["sandboxNetwork"] = true;
    if (maxToolTurns != defaults.maxToolTurns)
        json["maxToolTurns"] = maxToolTurns;
    if (commandTimeoutSeconds != defaults.commandTimeoutSeconds)
        json["commandTimeoutSeconds"] = commandTimeoutSeconds;
    if (allowedCommands != defaultAllowedCommands())
        json["allowedCommands"] = allowedCommands;
    if (askCommands != defaultAskCommands())
        json["askCommands"] = askCommands;
    if (!modelPrices.empty())
        json["modelPrices"] = textKeyedToJson(modelPrices, priceJson);
    if (updateModelPrices)
        json["updateModelPrices"] = true;
    if (!catalogPrices.empty())
        json["catalogPrices"] = textKeyedToJson(catalogPrices, priceJson);
    if (catalogFetchedAt)
        json["catalogFetchedAt"] = dateTimeText(*catalogFetchedAt);
    if (!modelNames.empty())
        json["modelNames"] = textKeyedToJson(modelNames, asIs);
    if (autoCompactTokens != defaults.autoCompactTokens)
        json["autoCompactTokens"] = autoCompactTokens;
    if (spendLimit > 0)
        json["spendLimit"] = spendLimit;
    if (computerUse)
        json["computerUse"] = true;
    if (!computerUseApps.empty()) {
        Json apps = Json::array();
        for (const QString &app : computerUseApps)
            apps.push_back(app);
        json["computerUseApps"] = std::move(apps);
    }
    if (!generativeUi)
        json["generativeUi"] = false;
    if (!clearOldToolOutputs)
        json["clearOldToolOutputs"] = false;
    if (!externalAgents.empty()) {
        Json agents = Json::object();
        for (const auto &[id, setup] : externalAgents)
            agents[id.toStdString()] = setup.toJson();
        json["externalAgents"] = std::move(agents);
    }
    if (agent)
        json["agent"] = *agent;
    if (lightModel)
        json["lightModel"] = lightModel->toJson();
    return json;
}

AiSettings AiSettings::fromJson(const Json &json, const QString &basePrompt) {
    const SettingsReader in(json);
    const RecordReader &reader = in.reader();
    AiSettings settings;

    if (const Json *provider = reader.find("provider"); provider && provider->is_string())
        settings.provider = aiProviderFromName(provider->get<QString>()).value_or(AiProvider::gemini);

    in.forEachProvider("models", [&](AiProvider provider, const Json &value) {
        const QString id = in.text("models", value);
        if (id != providerInfo(provider).defaultModel)
            settings.models[provider] = id;
    });
    in.forEachProvider("customModels", [&](AiProvider provider, const Json &value) {
        settings.customModels[provider] = in.texts("customModels", value);
    });
    if (const auto hidden = in.textList("hiddenModels"))
        for (const QString &id : *hidden)
            if (!settings.hiddenModels.contains(id))
                settings.hiddenModels.append(id);
    in.forEachProvider("baseUrls", [&](AiProvider provider, const Json &value) {
        settings.baseUrls[provider] = in.text("baseUrls", value);
    });

    if (const Json *own = reader.find("instructions"); own && own->is_string())
        settings.instructions = own->get<QString>().trimmed();
    else if (const Json *legacy = reader.find("systemPrompt"); legacy && legacy->is_string())
        settings.instructions = instructionsFromSystemPrompt(legacy->get<QString>(), basePrompt);

    if (const Json *thinking = reader.find("thinking"))
        settings.thinking = thinkingLevelFromJson(*thinking);

    settings.terminal = in.flag("terminal", true);
    settings.sandbox = in.flag("sandbox", true);
    settings.generativeUi = in.flag("generativeUi", true);
    settings.clearOldToolOutputs = in.flag("clearOldToolOutputs", true);
    settings.sandboxNetwork = in.flag("sandboxNetwork", false);
    settings.updateModelPrices = in.flag("updateModelPrices", false);
    settings.computerUse = in.flag("computerUse", false);

    if (const auto turns = reader.optionalTruncated("maxToolTurns"))
        settings.maxToolTurns = static_cast<int>(std::clamp<qint64>(*turns, 1, 100));
    if (const auto timeout = reader.optionalTruncated("commandTimeoutSeconds"))
        settings.commandTimeoutSeconds = *timeout;
    if (const auto allowed = in.textList("allowedCommands"))
        settings.allowedCommands = *allowed;
    if (const auto ask = in.textList("askCommands"))
        settings.askCommands = *ask;

    settings.modelPrices = in.prices("modelPrices");
    settings.catalogPrices = in.prices("catalogPrices");
    if (const auto fetched = reader.optionalString("catalogFetchedAt"))
        settings.catalogFetchedAt = parseDateTime(*fetched);
    if (const Json *names = in.object("modelNames"))
        for (auto it = names->begin(); it != names->end(); ++it)
            settings.modelNames[QString::fromStdString(it.key())] = in.text("modelNames", it.value());

    if (const auto tokens = reader.optionalTruncated("autoCompactTokens"))
        settings.autoCompactTokens = std::max<qint64>(*tokens, 0);
    if (const auto limit = reader.optionalReal("spendLimit"))
        settings.spendLimit = std::max(*limit, 0.0);

    if (const Json *apps = reader.find("computerUseApps")) {
        if (!apps->is_array())
            reader.fail("computerUseApps", "is not a list");
        for (const Json &app : *apps)
            if (app.is_string())
                settings.computerUseApps.insert(app.get<QString>());
    }

    settings.outputStyle = in.nonBlank("outputStyle").value_or(QStringLiteral("default"));
    settings.agent = in.nonBlank("agent");

    if (const Json *agents = in.object("externalAgents"))
        for (auto it = agents->begin(); it != agents->end(); ++it) {
            ExternalAgentSetup setup = ExternalAgentSetup::fromJson(it.value());
            if (!setup.isStandard())
                settings.externalAgents.emplace_back(QString::fromStdString(it.key()), std::move(setup));
        }
    if (settings.agent) {
        // The default agent is always offered, whatever its stored setup says.
        auto entry = std::find_if(settings.externalAgents.begin(), settings.externalAgents.end(),
                                  [&](const auto &pair) { return pair.first == *settings.agent; });
        if (entry != settings.externalAgents.end())
            entry->second = entry->second.withEnabled(true);
        else
            settings.externalAgents.emplace_back(*settings.agent, ExternalAgentSetup().withEnabled(true));
    }

    if (const Json *light = reader.find("lightModel"))
        settings.lightModel = ModelChoice::fromJson(*light);
    return settings;
}

}  // namespace pelto
