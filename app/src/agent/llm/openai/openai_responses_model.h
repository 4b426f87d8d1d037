#pragma once
// Models of OpenAI's Responses API, streamed over server-sent events through the shared model HTTP
// chain (which may add a server web-search tool to a request while a search runs).

#include <QString>
#include <memory>

#include "agent/llm/genkit/model.h"
#include "agent/llm/http/http_client.h"

namespace pelto::llm {

inline constexpr char kOpenAiDefaultBaseUrl[] = "https://api.openai.com/v1";

struct OpenAiResponsesSettings {
    QString apiKey;   // sent as a bearer token
    QString baseUrl;  // empty: kOpenAiDefaultBaseUrl
    std::shared_ptr<HttpClient> client;
};

class OpenAiResponsesModel : public genkit::Model {
public:
    OpenAiResponsesModel(QString modelId, OpenAiResponsesSettings settings);

    QString name() const override { return QStringLiteral("openai/") + modelId_; }
    genkit::GenerateStream generate(genkit::GenerateRequest request) override;

private:
    QString modelId_;
    OpenAiResponsesSettings settings_;
};

// Resolves every model id to a Responses model under "openai".
class OpenAiResponsesPlugin : public genkit::Plugin {
public:
    explicit OpenAiResponsesPlugin(OpenAiResponsesSettings settings) : settings_(std::move(settings)) {}

    QString name() const override { return QStringLiteral("openai"); }
    std::shared_ptr<genkit::Model> resolveModel(const QString &modelId) override;

private:
    OpenAiResponsesSettings settings_;
};

}  // namespace pelto::llm
