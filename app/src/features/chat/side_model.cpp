/*
 * Picks a model for a side question and packs the choice into a SideModel, whose ask function
 * sends one request and returns the text. sideModelFor settles the model, provider and config up
 * front; askModel looks up the model itself when a question is asked. hookAsker adapts ask to the
 * form prompt hooks call, while replyHookAsker leaves the choice to promptHookAsker.
 */
#include "features/chat/side_model.h"

#include "agent/hooks/prompt_hook_asker.h"
#include "agent/llm/genkit/generate_response.h"
#include "agent/llm/genkit/model.h"
#include "agent/llm/orchestration/model_config.h"
#include "shared/core/app_error.h"

namespace pelto {

namespace {

// The arguments are taken by value because the coroutine may still need them after the caller's
// own variables are gone.
QCoro::Task<QString> askModel(std::shared_ptr<genkit::Genkit> instance, genkit::ModelReference reference,
                              AiProvider provider, std::optional<Json> config, QString prompt, SideQuestion question) {
    const std::shared_ptr<genkit::Model> model = instance->model(reference);
    // Happens before the log starts, so a missing model leaves no entry in it.
    if (!model)
        throw llm::MissingApiKeyError(provider);
    genkit::GenerateRequest request;
    if (question.system)
        request.messages.push_back(genkit::Message{genkit::Role::system, {genkit::Part::makeText(*question.system)}});
    request.messages.push_back(genkit::Message{genkit::Role::user, {genkit::Part::makeText(prompt)}});
    if (config)
        request.config = *config;
    const std::shared_ptr<SideRunLog> log = question.log;
    if (log)
        log->start(question.system ? *question.system + QStringLiteral("\n\n") + prompt : prompt);
    try {
        QCoro::Task<std::optional<genkit::GenerateResponse>> generating =
            genkit::generateWithin(*model, std::move(request), question.timeout);
        // An empty result means that the time limit ran out; it becomes an error of its own, apart
        // from a response that reports failure.
        const std::optional<genkit::GenerateResponse> response = co_await generating;
        if (!response)
            throw AppError(QStringLiteral("The model took too long to answer."));
        // Throws inside the try block, so a failed response also closes the log with its error
        // before reaching the caller.
        const QString text = genkit::throwIfFailed(*response).text();
        if (log) {
            log->reply(text);
            log->finish();
        }
        co_return text;
    } catch (const std::exception &error) {
        if (log)
            log->finish(QString::fromUtf8(error.what()));
        throw;
    }
}

}  // namespace

hooks::ReplyHooks::ModelAsker SideModel::hookAsker() const {
    // Captures a copy of ask, so the returned function can outlive this SideModel.
    return [ask = ask](QString question, std::optional<QString>, std::chrono::milliseconds timeout) {
        SideQuestion asked;
        asked.timeout = timeout;
        return ask(std::move(question), std::move(asked));
    };
}

std::optional<SideModel> sideModelFor(llm::GenkitProvider &genkit, llm::ApiKeysController &keys,
                                      llm::AiSettingsController &settings, const SideModelWish &wish) {
    const std::shared_ptr<genkit::Genkit> instance = genkit.genkit();
    // None while the keys are still loading. The checks below then count a key as present rather
    // than reject a model too early.
    const std::optional<llm::ApiKeys> known =
        keys.state().loading ? std::nullopt : std::optional<llm::ApiKeys>(keys.state().keys);
    const std::optional<ModelChoice> light = settings.settings().lightModel;
    std::optional<AiProvider> provider = wish.provider;
    std::optional<genkit::ModelReference> model = wish.model;
    // The light model replaces both provider and model of the wish. If the keys are loaded and its
    // provider has none, the wish stays as it was.
    if (light && light->model && (!known || known->contains(light->model->provider))) {
        provider = light->model->provider;
        model = llm::modelRefFor(light->model->provider, light->model->id);
    }
    // A wish without a provider passes too, since there is no key to look up.
    const bool keyPresent = !provider || !known || known->contains(*provider);
    if ((light && light->agent) || !instance || !model || !keyPresent)
        return std::nullopt;
    // Serves to name the provider in the missing key error; it doesn't choose the model.
    const AiProvider asked = provider.value_or(settings.settings().provider);
    const std::optional<Json> config = wish.configFor && provider ? wish.configFor(*provider) : std::optional<Json>();
    SideModel side;
    // The captured instance keeps Genkit alive for as long as the function exists.
    side.ask = [instance, reference = *model, asked, config](QString prompt, SideQuestion question) {
        return askModel(instance, reference, asked, config, std::move(prompt), std::move(question));
    };
    return side;
}

std::optional<hooks::ReplyHooks::ModelAsker> replyHookAsker(llm::AiSettingsController &settings,
                                                            std::shared_ptr<genkit::Genkit> instance,
                                                            AiSettings replySettings) {
    // The light model comes from the current settings, the remaining values from the reply's own.
    replySettings.lightModel = settings.settings().lightModel;
    return hooks::promptHookAsker(std::move(instance), std::move(replySettings));
}

}  // namespace pelto
