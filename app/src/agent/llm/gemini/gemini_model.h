#pragma once
// Models of Google's Generative Language API (Gemini), streamed with streamGenerateContent over
// server-sent events. Gemini requests go straight to the given client: none of the chain's
// Messages-API layers apply to them.

#include <QString>
#include <memory>

#include "agent/llm/genkit/model.h"
#include "agent/llm/http/http_client.h"

namespace pelto::llm {

inline constexpr char kGeminiDefaultBaseUrl[] = "https://generativelanguage.googleapis.com/v1beta";

struct GeminiSettings {
    QString apiKey;   // sent in the x-goog-api-key header, never in the URL
    QString baseUrl;  // empty: kGeminiDefaultBaseUrl
    std::shared_ptr<HttpClient> client;
};

class GeminiModel : public genkit::Model {
public:
    GeminiModel(QString modelId, GeminiSettings settings);

    QString name() const override { return QStringLiteral("googleai/") + modelId_; }
    genkit::GenerateStream generate(genkit::GenerateRequest request) override;

private:
    QString modelId_;
    GeminiSettings settings_;
};

class GeminiPlugin : public genkit::Plugin {
public:
    explicit GeminiPlugin(GeminiSettings settings) : settings_(std::move(settings)) {}

    QString name() const override { return QStringLiteral("googleai"); }
    std::shared_ptr<genkit::Model> resolveModel(const QString &modelId) override;

private:
    GeminiSettings settings_;
};

}  // namespace pelto::llm
