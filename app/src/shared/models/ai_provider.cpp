#include "shared/models/ai_provider.h"

namespace pelto {

namespace {

std::vector<AiModelOption> claudeFamily(const QString &prefix, const QString &separator) {
    // The same four models, spelled the way each gateway names them.
    return {
        {prefix + QStringLiteral("claude-sonnet-5") + separator + QStringLiteral("5"),
         QStringLiteral("Claude Sonnet 5.5"),
         {}},
        {prefix + QStringLiteral("claude-fable-5") + separator + QStringLiteral("1"),
         QStringLiteral("Claude Fable 5.1"),
         {}},
        {prefix + QStringLiteral("claude-opus-5") + separator + QStringLiteral("5"),
         QStringLiteral("Claude Opus 5.5"),
         {}},
        {prefix + QStringLiteral("claude-haiku-5") + separator + QStringLiteral("5"),
         QStringLiteral("Claude Haiku 5.5"),
         {}},
    };
}

std::array<AiProviderInfo, 9> makeInfos() {
    const QString dash = QStringLiteral("-");
    return {{
        {QStringLiteral("Google Gemini"),
         QStringLiteral("Gemini"),
         QStringLiteral("https://aistudio.google.com/apikey"),
         QStringLiteral("AIza…"),
         std::nullopt,
         QStringLiteral("gemini-4-hydrogen"),
         QStringLiteral("gemini-4-hydrogen"),
         true,
         {{QStringLiteral("gemini-4-hydrogen"), QStringLiteral("Gemini 4 Hydrogen"), {}},
          {QStringLiteral("gemini-4-neon"), QStringLiteral("Gemini 4 Neon"), {}},
          {QStringLiteral("gemini-4-carbon"), QStringLiteral("Gemini 4 Carbon"), {}}}},
        {QStringLiteral("OpenAI"),
         QStringLiteral("OpenAI"),
         QStringLiteral("https://platform.openai.com/api-keys"),
         QStringLiteral("sk-…"),
         QStringLiteral("https://api.openai.com/v1"),
         QStringLiteral("gpt-6.2-sol"),
         std::nullopt,
         true,
         {{QStringLiteral("gpt-6.2-sol"), QStringLiteral("GPT-6.2 Sol"), {}},
          {QStringLiteral("gpt-6.2-astra"), QStringLiteral("GPT-6.2 Astra"), {}},
          {QStringLiteral("gpt-6.1-terra"), QStringLiteral("GPT-6.1 Terra"), {}},
          {QStringLiteral("gpt-6-luna"), QStringLiteral("GPT-6 Luna"), {}}}},
        {QStringLiteral("Anthropic"), QStringLiteral("Claude"),
         QStringLiteral("https://console.anthropic.com/settings/keys"), QStringLiteral("sk-ant-…"),
         QStringLiteral("https://api.anthropic.com"), QStringLiteral("claude-sonnet-5-5"),
         QStringLiteral("claude-haiku-5-5"), true, claudeFamily(QString(), dash)},
        {QStringLiteral("OpenAI-compatible"),
         QStringLiteral("Compatible"),
         std::nullopt,
         QStringLiteral("Optional for most local servers"),
         QStringLiteral("http://127.0.0.1:11434/v1"),
         QStringLiteral("gpt-oss:20b"),
         std::nullopt,
         false,
         {{QStringLiteral("gpt-oss:20b"), QStringLiteral("gpt-oss 20B"), 131072},
          {QStringLiteral("qwen3-coder:30b"), QStringLiteral("Qwen3 Coder 30B"), 262144}}},
        {QStringLiteral("OpenRouter"), QStringLiteral("OpenRouter"), QStringLiteral("https://openrouter.ai/keys"),
         QStringLiteral("sk-or-v1-…"), QStringLiteral("https://openrouter.ai/api/v1"),
         QStringLiteral("anthropic/claude-sonnet-5.5"), QStringLiteral("anthropic/claude-haiku-5.5"), false,
         claudeFamily(QStringLiteral("anthropic/"), QStringLiteral("."))},
        {QStringLiteral("xAI"),
         QStringLiteral("xAI"),
         QStringLiteral("https://console.x.ai"),
         QStringLiteral("xai-…"),
         QStringLiteral("https://api.x.ai/v1"),
         QStringLiteral("grok-4"),
         std::nullopt,
         false,
         {{QStringLiteral("grok-4"), QStringLiteral("Grok 4"), 256000},
          {QStringLiteral("grok-4-fast-reasoning"), QStringLiteral("Grok 4 Fast"), {}},
          {QStringLiteral("grok-code-fast-1"), QStringLiteral("Grok Code Fast 1"), 256000}}},
        {QStringLiteral("DeepSeek"),
         QStringLiteral("DeepSeek"),
         QStringLiteral("https://platform.deepseek.com/api_keys"),
         QStringLiteral("sk-…"),
         QStringLiteral("https://api.deepseek.com"),
         QStringLiteral("deepseek-chat"),
         QStringLiteral("deepseek-chat"),
         false,
         {{QStringLiteral("deepseek-chat"), QStringLiteral("DeepSeek Chat"), 131072},
          {QStringLiteral("deepseek-reasoner"), QStringLiteral("DeepSeek Reasoner"), 131072}}},
        {QStringLiteral("Amazon Bedrock"), QStringLiteral("Bedrock"),
         QStringLiteral("https://console.aws.amazon.com/bedrock/home#/api-keys"), QStringLiteral("ABSK…"),
         QStringLiteral("https://bedrock-runtime.us-east-1.amazonaws.com/anthropic"),
         QStringLiteral("anthropic.claude-sonnet-5-5"), QStringLiteral("anthropic.claude-haiku-5-5"), false,
         claudeFamily(QStringLiteral("anthropic."), dash)},
        {QStringLiteral("Google Vertex AI"), QStringLiteral("Vertex"), std::nullopt,
         QStringLiteral("Uses your gcloud sign-in"), std::nullopt, QStringLiteral("claude-sonnet-5-5"),
         QStringLiteral("claude-haiku-5-5"), true, claudeFamily(QString(), dash)},
    }};
}

}  // namespace

const AiProviderInfo &providerInfo(AiProvider provider) {
    static const std::array<AiProviderInfo, 9> infos = makeInfos();
    return infos[static_cast<size_t>(provider)];
}

QString aiProviderName(AiProvider provider) {
    switch (provider) {
    case AiProvider::gemini:
        return QStringLiteral("gemini");
    case AiProvider::openAI:
        return QStringLiteral("openAI");
    case AiProvider::anthropic:
        return QStringLiteral("anthropic");
    case AiProvider::openAICompatible:
        return QStringLiteral("openAICompatible");
    case AiProvider::openRouter:
        return QStringLiteral("openRouter");
    case AiProvider::xAI:
        return QStringLiteral("xAI");
    case AiProvider::deepSeek:
        return QStringLiteral("deepSeek");
    case AiProvider::bedrock:
        return QStringLiteral("bedrock");
    case AiProvider::vertexAI:
        return QStringLiteral("vertexAI");
    }
    return {};
}

std::optional<AiProvider> aiProviderFromName(const QString &name) {
    for (AiProvider provider : allAiProviders)
        if (aiProviderName(provider) == name)
            return provider;
    return std::nullopt;
}

std::optional<qint64> contextWindowOf(AiProvider provider, const QString &modelId) {
    for (const AiModelOption &option : providerInfo(provider).models)
        if (option.id == modelId)
            return option.contextWindow;
    return std::nullopt;
}

}  // namespace pelto
