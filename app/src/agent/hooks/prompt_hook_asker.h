#pragma once
// Asking a model a prompt hook's question. A hook names its model the way the other agent's
// settings do ("haiku", "sonnet", "opus", "inherit" or a model id), and those names mean a model
// of the chat's own provider here: the light model for the small one, the chat's chosen model for
// the others. The question is one user message with a short output limit where the provider
// needs one, held to the hook's time-out.

#include <QString>
#include <memory>
#include <optional>

#include "agent/hooks/reply_hooks.h"
#include "agent/llm/genkit/genkit.h"
#include "agent/llm/genkit/model_reference.h"
#include "shared/models/ai_settings.h"
#include "shared/models/chat_model.h"

namespace pelto::hooks {

struct PromptHookModel {
    AiProvider provider = AiProvider::gemini;
    genkit::ModelReference reference;
};

// The model a hook's `model` names. Absent, blank or "haiku": the light model, or the settings'
// title model without one. "sonnet", "opus" and "inherit": the chosen model of the settings'
// provider. Any other name: the model of that name (trimmed) at the settings' provider.
PromptHookModel promptHookModel(const std::optional<QString> &name, const AiSettings &settings,
                                const std::optional<ChatModel> &lightModel);

// The settings' light model when it is a model whose provider the instance can reach (it has a
// key); none otherwise.
std::optional<ChatModel> reachableLightModel(const AiSettings &settings, const genkit::Genkit &instance);

// The asker a reply's prompt hooks use, over the chat's settings (switched to the chat's own model,
// see AiSettings::usingModel); none without an orchestration instance, so such hooks
// fail with "No model to ask here." instead of asking nothing. A model whose provider has no key
// fails with MissingApiKeyError, the time-out with HookModelTimeoutError, a failed answer with
// its model error.
std::optional<ReplyHooks::ModelAsker> promptHookAsker(std::shared_ptr<genkit::Genkit> instance, AiSettings settings);

}  // namespace pelto::hooks
