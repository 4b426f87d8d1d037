#pragma once
// A cheap model for small side questions (a chat's title, a prompt hook's yes or no): the light
// model of the AI settings when its provider has a key, else the model the caller names. Side
// questions never need the chat's own agent loop: one request, one answer text.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "agent/external/side_run_log.h"
#include "agent/hooks/reply_hooks.h"
#include "agent/llm/genkit/model_reference.h"
#include "agent/llm/keys/api_keys_controller.h"
#include "agent/llm/orchestration/genkit_provider.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "shared/core/json.h"
#include "shared/models/text_map.h"

namespace pelto {

struct SideQuestion {
    std::optional<QString> cwd;
    std::optional<bool> readOnly;
    std::optional<QString> system;
    std::optional<std::chrono::milliseconds> timeout;  // none: as long as the model takes
    // Records the run for a details view; the caller keeps it.
    std::shared_ptr<SideRunLog> log;
};

struct SideModel {
    std::function<QCoro::Task<QString>(QString prompt, SideQuestion question)> ask;

    // The shape a prompt hook asks in; the hook's model name is the side model's to ignore.
    hooks::ReplyHooks::ModelAsker hookAsker() const;
};

// What the caller would like to be asked with when the light model can't.
struct SideModelWish {
    std::optional<QString> agent;
    std::optional<TextMap> agentOptions;
    std::function<std::optional<Json>(AiProvider)> configFor;
    std::optional<genkit::ModelReference> model;
    std::optional<AiProvider> provider;
};

// None when neither the light model nor the wished model can be asked. Where an outside agent would
// have to answer, none too: outside agents don't take side questions yet.
std::optional<SideModel> sideModelFor(llm::GenkitProvider &genkit, llm::ApiKeysController &keys,
                                      llm::AiSettingsController &settings, const SideModelWish &wish);

// How a reply's prompt hooks ask a model: the light model of the current settings when its provider
// has a key, else the title model, with the chat's own model for "sonnet", "opus" and "inherit".
std::optional<hooks::ReplyHooks::ModelAsker> replyHookAsker(llm::AiSettingsController &settings,
                                                            std::shared_ptr<genkit::Genkit> instance,
                                                            AiSettings replySettings);

}  // namespace pelto
