#pragma once
// The model providers, in the order every list shows them, with their built-in data.

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace pelto {

enum class AiProvider { gemini, openAI, anthropic, openAICompatible, openRouter, xAI, deepSeek, bedrock, vertexAI };

inline constexpr std::array<AiProvider, 9> allAiProviders = {
    AiProvider::gemini,           AiProvider::openAI,     AiProvider::anthropic,
    AiProvider::openAICompatible, AiProvider::openRouter, AiProvider::xAI,
    AiProvider::deepSeek,         AiProvider::bedrock,    AiProvider::vertexAI,
};

// One built-in model of a provider.
struct AiModelOption {
    QString id;
    QString label;
    std::optional<qint64> contextWindow;

    bool operator==(const AiModelOption &) const = default;
};

struct AiProviderInfo {
    QString label;
    QString shortLabel;
    std::optional<QString> keyUrl;  // none: the provider may be used without a key
    QString keyHint;
    std::optional<QString> defaultBaseUrl;
    QString defaultModel;
    std::optional<QString> lightModel;
    bool offersWebSearch = false;
    std::vector<AiModelOption> models;
};

const AiProviderInfo &providerInfo(AiProvider provider);

// The member name, which is the provider's identifier in every stored form.
QString aiProviderName(AiProvider provider);
// The member whose name equals `name` exactly.
std::optional<AiProvider> aiProviderFromName(const QString &name);

// The context window of the provider's first built-in option with this id, if it gives one.
std::optional<qint64> contextWindowOf(AiProvider provider, const QString &modelId);

}  // namespace pelto
