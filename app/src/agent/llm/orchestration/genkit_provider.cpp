/*
 * Keeps one Genkit instance in step with the keys and settings. Change signals from both
 * controllers lead to refresh, which compares the inputs with those last built from and does
 * nothing when they are equal. Otherwise it renews the Vertex chain if needed, then the instance,
 * and only then signals, so listeners find the new state in place.
 */
#include "agent/llm/orchestration/genkit_provider.h"

#include <QPointer>

#include "agent/llm/chat_http_client.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"

namespace pelto::llm {

namespace {

// Web search is added only inside a searching scope, never through the settings.
bool webSearchSetting() { return AiSettings::webSearch; }

}  // namespace

GenkitProvider::GenkitProvider(ApiKeysController &keys, AiSettingsController &settings,
                               std::shared_ptr<HttpClient> chatClient, QObject *parent)
    : QObject(parent), keys_(keys), settings_(settings),
      chatClient_(chatClient ? std::move(chatClient) : chatHttpClient(&webSearchSetting)) {
    connect(&keys_, &ApiKeysController::changed, this, &GenkitProvider::refresh);
    connect(&settings_, &AiSettingsController::changed, this, [this] {
        emit modelsChanged();
        refresh();
    });
    // Reading the keys starts their first read; the instance follows once they are in.
    [](QPointer<ApiKeysController> keys) -> QCoro::Task<void> {
        // The controller comes in as a parameter because a coroutine keeps its parameters, while
        // captures would die with the temporary lambda.
        if (keys)
            co_await keys->loaded();
    }(&keys_);
    refresh();
}

// Clients are shared, so others may still hold them; closing here ends their use along with the
// provider.
GenkitProvider::~GenkitProvider() {
    chatClient_->close();
    if (vertexClient_)
        vertexClient_->close();
}

void GenkitProvider::refresh() {
    const ApiKeys keys = keys_.state().keys;
    const std::map<AiProvider, QString> baseUrls = settings_.settings().baseUrls;
    // The optional tells "never built" from "built with no keys", so the first call gets past this
    // check.
    if (builtKeys_ && *builtKeys_ == keys && builtBaseUrls_ == baseUrls)
        return;
    // Stored before the signal, so a refresh set off by a listener with the same inputs returns
    // early.
    builtKeys_ = keys;
    builtBaseUrls_ = baseUrls;

    // When the Vertex key is removed, the chain and its inputs stay, and adding the same key again
    // reuses them.
    if (keys.contains(AiProvider::vertexAI)) {
        const auto url = baseUrls.find(AiProvider::vertexAI);
        const std::pair<std::optional<QString>, std::optional<QString>> inputs{
            keys.keyOf(AiProvider::vertexAI),
            url == baseUrls.end() ? std::nullopt : std::optional<QString>(url->second)};
        if (!vertexInputs_ || *vertexInputs_ != inputs) {
            if (vertexClient_)
                vertexClient_->close();
            vertexClient_ = vertexChatHttpClient(inputs.first, inputs.second, &webSearchSetting);
            vertexInputs_ = inputs;
        }
    }
    genkit_ = keys.empty() ? nullptr : buildGenkit(keys, baseUrls, chatClient_, vertexClient_);
    emit genkitChanged();
}

// Fails only when there is no instance at all; a key for another provider is enough to pass.
std::shared_ptr<genkit::Genkit> GenkitProvider::requireGenkit() {
    if (!genkit_)
        throw MissingApiKeyError(settings_.settings().provider);
    return genkit_;
}

genkit::ModelReference GenkitProvider::activeModel() {
    const AiSettings &settings = settings_.settings();
    return modelRefFor(settings.provider, settings.model());
}

genkit::ModelReference GenkitProvider::titleModel() { return titleModelFor(settings_.settings()); }

}  // namespace pelto::llm
