#pragma once
// Models of the Chat Completions wire format, streamed over server-sent events: one plug-in per
// provider that speaks it (a user's OpenAI-compatible server, OpenRouter, xAI, DeepSeek), each
// under its own namespace with its own base URL, key and extra headers.

#include <QString>
#include <memory>

#include "agent/llm/chat_completions/chat_completions_request.h"
#include "agent/llm/genkit/model.h"
#include "agent/llm/http/http_client.h"
#include "agent/llm/http/http_headers.h"

namespace pelto::llm {

// The base URL of a user's server when none is set: a local model server's usual place.
inline constexpr char kLocalChatCompletionsBaseUrl[] = "http://127.0.0.1:11434/v1";

struct ChatCompletionsSettings {
    QString apiKey;   // empty: no Authorization header (local servers often run without a key)
    QString baseUrl;  // empty: kLocalChatCompletionsBaseUrl
    std::shared_ptr<HttpClient> client;
    HttpHeaders headers;  // sent first on every request
    ReasoningForm reasoningForm = ReasoningForm::flatEffort;
};

class ChatCompletionsModel : public genkit::Model {
public:
    ChatCompletionsModel(QString pluginNamespace, QString modelId, ChatCompletionsSettings settings);

    QString name() const override { return namespace_ + QLatin1Char('/') + modelId_; }
    genkit::GenerateStream generate(genkit::GenerateRequest request) override;

private:
    QString namespace_;
    QString modelId_;
    ChatCompletionsSettings settings_;
};

class ChatCompletionsPlugin : public genkit::Plugin {
public:
    explicit ChatCompletionsPlugin(ChatCompletionsSettings settings,
                                   QString pluginNamespace = QStringLiteral("openai-compatible"));

    QString name() const override { return namespace_; }
    std::shared_ptr<genkit::Model> resolveModel(const QString &modelId) override;

private:
    ChatCompletionsSettings settings_;
    QString namespace_;
};

}  // namespace pelto::llm
