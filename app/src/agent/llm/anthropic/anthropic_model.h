#pragma once
// Models of the Anthropic Messages API, streamed over server-sent events through the model HTTP
// chain. The same plug-in serves the direct API, Bedrock's Anthropic-compatible endpoint and Vertex
// AI; only the base URL, the key and the client differ.

#include <QString>
#include <memory>

#include "agent/llm/genkit/model.h"
#include "agent/llm/http/http_client.h"

namespace pelto::llm {

struct AnthropicSettings {
    QString apiKey;
    QString baseUrl;  // empty: the direct API
    std::shared_ptr<HttpClient> client;
};

class AnthropicModel : public genkit::Model {
public:
    AnthropicModel(QString pluginNamespace, QString modelId, AnthropicSettings settings);

    QString name() const override { return namespace_ + QLatin1Char('/') + modelId_; }
    QString modelId() const { return modelId_; }
    genkit::GenerateStream generate(genkit::GenerateRequest request) override;

private:
    QString namespace_;
    QString modelId_;
    AnthropicSettings settings_;
};

// Resolves every model id to an Anthropic model under its namespace ("anthropic" for the direct
// API; Bedrock and Vertex AI use their own).
class AnthropicPlugin : public genkit::Plugin {
public:
    explicit AnthropicPlugin(AnthropicSettings settings, QString pluginNamespace = QStringLiteral("anthropic"));

    QString name() const override { return namespace_; }
    std::shared_ptr<genkit::Model> resolveModel(const QString &modelId) override;

private:
    AnthropicSettings settings_;
    QString namespace_;
};

}  // namespace pelto::llm
