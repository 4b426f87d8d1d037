/*
 * Picks the model that a prompt hook's name stands for and puts the hook's question to it as a
 * single user message. The asker handed to a reply keeps its own hold on the instance and the
 * settings, and each question resolves the model afresh. Failures leave as exceptions, which the
 * reply turns into a failed hook.
 */
#include "agent/hooks/prompt_hook_asker.h"

#include "agent/llm/anthropic/anthropic_options.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/orchestration/model_config.h"

namespace pelto::hooks {

namespace {

// A hook's answer is one small JSON object; the Anthropic-format providers need a limit anyway.
constexpr int promptHookOutputTokens = 512;

bool needsOutputLimit(AiProvider provider) {
    return provider == AiProvider::anthropic || provider == AiProvider::bedrock || provider == AiProvider::vertexAI;
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references could dangle once it suspends.
QCoro::Task<QString> askPromptHookModel(std::shared_ptr<genkit::Genkit> instance, AiSettings settings, QString question,
                                        std::optional<QString> name, std::chrono::milliseconds timeout) {
    // The light model is offered only if the instance can reach it, so a missing key there leads
    // to the title model, not to an error.
    const PromptHookModel chosen = promptHookModel(name, settings, reachableLightModel(settings, *instance));
    const std::shared_ptr<genkit::Model> model = instance->model(chosen.reference);
    // No model here means that the chosen provider has no key, whether the choice came from a name
    // or from the fallback.
    if (!model)
        throw llm::MissingApiKeyError(chosen.provider);

    genkit::GenerateRequest request;
    request.messages.push_back(genkit::Message{genkit::Role::user, {genkit::Part::makeText(question)}});
    if (needsOutputLimit(chosen.provider)) {
        llm::AnthropicOptions options;
        options.maxOutputTokens = promptHookOutputTokens;
        request.config = options.toJson();
    }
    QCoro::Task<std::optional<genkit::GenerateResponse>> generating =
        genkit::generateWithin(*model, std::move(request), timeout);
    const std::optional<genkit::GenerateResponse> response = co_await generating;
    // An empty result is the time-out. It gets its own exception type so that the caller can name
    // the limit in its message.
    if (!response)
        throw HookModelTimeoutError(QStringLiteral("The model took too long."));
    co_return genkit::throwIfFailed(*response).text();
}

}  // namespace

PromptHookModel promptHookModel(const std::optional<QString> &name, const AiSettings &settings,
                                const std::optional<ChatModel> &lightModel) {
    // Names are compared in lower case, but an unknown one is passed on as written, only trimmed:
    // " Claude-Other-2 " asks for "Claude-Other-2".
    const QString trimmed = name.value_or(QString()).trimmed();
    const QString lowered = trimmed.toLower();
    if (lowered.isEmpty() || lowered == u"haiku") {
        if (lightModel)
            return {lightModel->provider, llm::modelRefFor(lightModel->provider, lightModel->id)};
        return {settings.provider, llm::titleModelFor(settings)};
    }
    const AiProvider provider = settings.provider;
    if (lowered == u"sonnet" || lowered == u"opus" || lowered == u"inherit")
        return {provider, llm::modelRefFor(provider, settings.modelFor(provider))};
    return {provider, llm::modelRefFor(provider, trimmed)};
}

// Both the choice and the model inside it are optional, so each is checked before use.
std::optional<ChatModel> reachableLightModel(const AiSettings &settings, const genkit::Genkit &instance) {
    if (!settings.lightModel || !settings.lightModel->model)
        return std::nullopt;
    const ChatModel &light = *settings.lightModel->model;
    if (!instance.model(llm::modelRefFor(light.provider, light.id)))
        return std::nullopt;
    return light;
}

std::optional<ReplyHooks::ModelAsker> promptHookAsker(std::shared_ptr<genkit::Genkit> instance, AiSettings settings) {
    if (!instance)
        return std::nullopt;
    // The function owns copies of the instance and settings, so it can be called after this
    // returns. It passes them on by value, so a running question doesn't depend on the function
    // object.
    return ReplyHooks::ModelAsker(
        [instance, settings](QString question, std::optional<QString> name, std::chrono::milliseconds timeout) {
            return askPromptHookModel(instance, settings, std::move(question), std::move(name), timeout);
        });
}

}  // namespace pelto::hooks
