#pragma once
// What a request is sent with: the model reference of a provider's model, the per-request options
// that the AI settings' thinking level gives each provider, the light model for titles and other
// side requests, and the model and options a subagent runs with.

#include <QString>
#include <optional>

#include "agent/llm/genkit/model_reference.h"
#include "shared/core/app_error.h"
#include "shared/core/json.h"
#include "shared/models/ai_settings.h"

namespace pelto::llm {

// A request needs the orchestration instance, and there is none because no provider has a key.
// The screens that catch it word it themselves, naming the provider.
class MissingApiKeyError : public AppError {
public:
    explicit MissingApiKeyError(AiProvider provider)
        : AppError(QStringLiteral("%1 has no API key.").arg(providerInfo(provider).label)), provider_(provider) {}
    AiProvider provider() const { return provider_; }

private:
    AiProvider provider_;
};

genkit::ModelReference modelRefFor(AiProvider provider, const QString &modelId);

// The provider's light model when it runs on its default endpoint and has one; else its chosen model.
genkit::ModelReference titleModelFor(const AiSettings &settings);

// The options of a chat request for the settings' provider and thinking level; none when the
// provider takes none. `thinkHard` raises a level below high to high.
std::optional<Json> chatModelConfig(const AiSettings &settings, bool thinkHard = false,
                                    const std::optional<QString> &cacheKey = std::nullopt);

// The Anthropic-format providers' long output limit alone; none for the others.
std::optional<Json> longOutputConfig(AiProvider provider);

struct SubagentModel {
    std::optional<Json> config;
    genkit::ModelReference model;
};

// The model and options of a subagent whose definition names `model` (a model query, or "inherit")
// and `effort` (a thinking-level name); none when it runs with its parent's.
std::optional<SubagentModel> subagentModel(const std::optional<QString> &model, const std::optional<QString> &effort,
                                           const AiSettings &settings);

// Whether a user's text asks for deeper thinking ("think hard", "ultrathink", ...).
bool asksToThinkHard(const QString &text);

}  // namespace pelto::llm
