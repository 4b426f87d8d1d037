/*
 * Maps each entry of the key map to a plug-in set up with its key, address and HTTP client, then
 * hands them all to one Genkit instance. Several providers share a plug-in class and differ only
 * in namespace, address, headers or reasoning form. Most plug-ins share the caller's chat client;
 * Gemini gets a plain network client, and Vertex AI gets a chain that holds its own credentials.
 */
#include "agent/llm/orchestration/build_genkit.h"

#include "agent/llm/anthropic/anthropic_model.h"
#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/chat_completions/chat_completions_model.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/gemini/gemini_model.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/openai/openai_responses_model.h"
#include "agent/llm/vertex/vertex_claude_client.h"

namespace pelto::llm {

namespace {

// Keeps "no entry" apart from "entry with empty text", a difference that baseUrlOrDefault then
// removes.
std::optional<QString> settingOf(const std::map<AiProvider, QString> &baseUrls, AiProvider provider) {
    const auto it = baseUrls.find(provider);
    return it == baseUrls.end() ? std::nullopt : std::optional<QString>(it->second);
}

// The setting when it is not empty, else the provider's own default.
QString baseUrlOrDefault(const std::map<AiProvider, QString> &baseUrls, AiProvider provider) {
    const QString setting = settingOf(baseUrls, provider).value_or(QString());
    return setting.isEmpty() ? providerInfo(provider).defaultBaseUrl.value_or(QString()) : setting;
}

// Builds the plug-in for providers that speak Chat Completions. The namespace is what tells these
// otherwise equal plug-ins apart, so each caller needs its own.
std::shared_ptr<genkit::Plugin> chatCompletions(const QString &pluginNamespace, const QString &key,
                                                const QString &baseUrl, std::shared_ptr<HttpClient> client,
                                                HttpHeaders headers = {},
                                                ReasoningForm form = ReasoningForm::flatEffort) {
    return std::make_shared<ChatCompletionsPlugin>(
        ChatCompletionsSettings{key, baseUrl, std::move(client), std::move(headers), form}, pluginNamespace);
}

}  // namespace

// The layers nest: the chat chain wraps the Vertex client, which wraps a plain network client. An
// absent token or project is passed on as empty text.
std::shared_ptr<HttpClient> vertexChatHttpClient(const std::optional<QString> &accessToken,
                                                 const std::optional<QString> &project,
                                                 std::function<bool()> webSearchOn) {
    auto credentials =
        std::make_shared<GcloudVertexCredentials>(accessToken.value_or(QString()), project.value_or(QString()));
    auto vertex = std::make_shared<VertexClaudeClient>(std::make_shared<NetworkHttpClient>(), std::move(credentials));
    return chatHttpClient(std::move(webSearchOn), std::move(vertex));
}

std::shared_ptr<genkit::Genkit> buildGenkit(const ApiKeys &keys, const std::map<AiProvider, QString> &baseUrls,
                                            std::shared_ptr<HttpClient> chatClient,
                                            std::shared_ptr<HttpClient> vertexClient) {
    std::vector<std::shared_ptr<genkit::Plugin>> plugins;
    // The key map alone decides which plug-ins exist. An entry with an empty key still gets one,
    // while a base URL for a provider without an entry has no effect.
    for (const auto &[provider, key] : keys.entries()) {
        // There is no default case, so compilers that check enum switches can point out a provider
        // added later; without a case here it would get no plug-in.
        switch (provider) {
        // The base URL setting is not read for this provider; the plug-in gets empty text in its
        // place.
        case AiProvider::gemini:
            // Gemini requests skip the chain: none of its Messages-API layers apply to them.
            plugins.push_back(
                std::make_shared<GeminiPlugin>(GeminiSettings{key, QString(), std::make_shared<NetworkHttpClient>()}));
            break;
        case AiProvider::openAI:
            plugins.push_back(std::make_shared<OpenAiResponsesPlugin>(
                OpenAiResponsesSettings{key, baseUrlOrDefault(baseUrls, provider), chatClient}));
            break;
        // Unlike the OpenAI case, an unset address stays empty here instead of being replaced by
        // the provider default.
        case AiProvider::anthropic:
            plugins.push_back(std::make_shared<AnthropicPlugin>(
                AnthropicSettings{key, settingOf(baseUrls, provider).value_or(QString()), chatClient}));
            break;
        case AiProvider::openAICompatible:
            plugins.push_back(chatCompletions(QStringLiteral("openai-compatible"), key,
                                              baseUrlOrDefault(baseUrls, provider), chatClient));
            break;
        // The braces give the headers variable its own scope; without them the jump to a later
        // case would cross its initialization, which C++ rejects.
        case AiProvider::openRouter: {
            HttpHeaders headers;
            headers.set("X-Title", "Pelto");
            plugins.push_back(chatCompletions(QStringLiteral("openrouter"), key, baseUrlOrDefault(baseUrls, provider),
                                              chatClient, std::move(headers), ReasoningForm::effortObject));
            break;
        }
        case AiProvider::xAI:
            plugins.push_back(
                chatCompletions(QStringLiteral("xai"), key, baseUrlOrDefault(baseUrls, provider), chatClient));
            break;
        case AiProvider::deepSeek:
            plugins.push_back(
                chatCompletions(QStringLiteral("deepseek"), key, baseUrlOrDefault(baseUrls, provider), chatClient));
            break;
        // Runs on the Anthropic plug-in under its own namespace, which keeps it distinct from the
        // plain Anthropic entry when both have keys.
        case AiProvider::bedrock: {
            const QString base =
                settingOf(baseUrls, provider).value_or(providerInfo(provider).defaultBaseUrl.value_or(QString()));
            plugins.push_back(
                std::make_shared<AnthropicPlugin>(AnthropicSettings{key, base, chatClient}, QStringLiteral("bedrock")));
            break;
        }
        // The key is an access token here and the base URL setting names the project, so both go
        // to the client. The plug-in itself is given only placeholders.
        case AiProvider::vertexAI: {
            std::shared_ptr<HttpClient> client = vertexClient;
            // GenkitProvider passes a chain that it keeps and closes itself. A chain made here has
            // web search off and is handed over to the plug-in.
            if (!client)
                client = vertexChatHttpClient(key, settingOf(baseUrls, provider), [] { return false; });
            plugins.push_back(std::make_shared<AnthropicPlugin>(
                AnthropicSettings{QString::fromLatin1(kVertexPlaceholderApiKey),
                                  QString::fromLatin1(kVertexPlaceholderBaseUrl), std::move(client)},
                QStringLiteral("vertex-claude")));
            break;
        }
        }
    }
    // An empty key map gives an instance without plug-ins; GenkitProvider avoids that by holding
    // no instance at all.
    return std::make_shared<genkit::Genkit>(std::move(plugins));
}

}  // namespace pelto::llm
