#pragma once
// Hands every reply the orchestration instance, the active model and the light model. It watches
// the API keys and the AI settings' base URLs, and builds the instance anew when either changes
// (any other setting leaves the instance as it is). It owns the chat HTTP chain for the app's run
// and the Vertex AI chain, which it replaces, closing the old one, when the Vertex key or base URL
// changes.

#include <QObject>
#include <map>
#include <memory>
#include <optional>

#include "agent/llm/genkit/genkit.h"
#include "agent/llm/http/http_client.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/settings/ai_settings_controller.h"

namespace pelto::llm {

class GenkitProvider : public QObject {
    Q_OBJECT

public:
    // `chatClient` null: the chat chain over the platform's client.
    GenkitProvider(ApiKeysController &keys, AiSettingsController &settings,
                   std::shared_ptr<HttpClient> chatClient = nullptr, QObject *parent = nullptr);
    ~GenkitProvider() override;

    // None while no provider has a key (or the keys are still being read).
    std::shared_ptr<genkit::Genkit> genkit() const { return genkit_; }
    // The instance, or MissingApiKeyError naming the current provider.
    std::shared_ptr<genkit::Genkit> requireGenkit();

    genkit::ModelReference activeModel();
    genkit::ModelReference titleModel();

    std::shared_ptr<HttpClient> httpClient() const { return chatClient_; }
    std::shared_ptr<HttpClient> vertexHttpClient() const { return vertexClient_; }

signals:
    // A new instance (or none) replaced the previous one.
    void genkitChanged();
    // The active or the light model may have changed.
    void modelsChanged();

private:
    void refresh();

    ApiKeysController &keys_;
    AiSettingsController &settings_;
    std::shared_ptr<HttpClient> chatClient_;
    std::shared_ptr<HttpClient> vertexClient_;
    std::optional<std::pair<std::optional<QString>, std::optional<QString>>> vertexInputs_;
    std::optional<ApiKeys> builtKeys_;
    std::map<AiProvider, QString> builtBaseUrls_;
    std::shared_ptr<genkit::Genkit> genkit_;
};

}  // namespace pelto::llm
