/*
 * Sends one generation request to the Messages API and yields the answer's chunks as they arrive.
 * A plug-in makes models that share its settings; a model's generate() hands a coroutine copies of
 * its id and settings, plus an empty response object that the returned stream holds too. The
 * coroutine builds the POST, awaits the client and runs the reply through an assembler, which
 * turns events into chunks and, at the end, into the whole answer.
 */
#include "agent/llm/anthropic/anthropic_model.h"

#include "agent/llm/anthropic/anthropic_request.h"
#include "agent/llm/anthropic/anthropic_stream_assembler.h"
#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/base_url.h"
#include "agent/llm/event_chunk_stream.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;

QUrl messagesUrl(const QString &baseUrl) {
    const QString base =
        withoutTrailingSlashes(baseUrl.isEmpty() ? QString::fromLatin1(kAnthropicDefaultBaseUrl) : baseUrl);
    return QUrl(base + QStringLiteral("/v1/messages"));
}

// The text comes from {"error": {"message": ...}}. When the body isn't JSON of that shape, or the
// message is empty, the raw body stands in, so a plain-text reply from a proxy still reaches the
// caller.
genkit::ModelError anthropicHttpError(int status, const QByteArray &body) {
    QString message;
    if (const std::optional<Json> json = parseJson(body))
        if (const Json *error = objectAt(*json, "error"))
            message = textAt(*error, "message").value_or(QString());
    const QString bodyText = QString::fromUtf8(body);
    if (message.isEmpty())
        message = bodyText;
    return genkit::ModelError(genkit::statusForHttpStatus(status),
                              QStringLiteral("Anthropic API error (%1): %2").arg(status).arg(message), bodyText);
}

// The parameters are values, not references: calling a generator runs none of its body, so they
// must live in the coroutine frame after generate() has returned. The client in the settings must
// be set, as it is used without a check.
QCoro::AsyncGenerator<GenerateChunk> streamMessages(QString modelId, AnthropicSettings settings,
                                                    genkit::GenerateRequest request,
                                                    std::shared_ptr<genkit::GenerateResponse> out) {
    throwIfCancelled(request.cancel);
    HttpRequest http;
    http.method = "POST";
    http.url = messagesUrl(settings.baseUrl);
    http.headers = {
        {"x-api-key", settings.apiKey.toUtf8()},
        {"anthropic-version", "2023-06-01"},
        {"content-type", "application/json"},
        {"accept", "text/event-stream"},
    };
    http.body = toJsonBytes(messagesRequestBody(modelId, request));
    http.scope = request.scope;
    http.cancel = request.cancel;

    HttpResponse response = co_await settings.client->send(std::move(http));
    // The assembler outlives the event stream: the whole answer is read from it at the end.
    auto assembler = std::make_shared<AnthropicStreamAssembler>();
    AnswerReader reader{
        anthropicHttpError,
        [assembler](const Json &event, std::vector<GenerateChunk> &chunks) { assembler->add(event, chunks); },
        [assembler] { return assembler->toResponse(); }};
    auto chunks = answerChunks(std::move(response), std::move(reader), request.cancel, out);
    // begin() and ++ must each be awaited, which a range-based for can't do.
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        co_yield *it;
}

}  // namespace

AnthropicModel::AnthropicModel(QString pluginNamespace, QString modelId, AnthropicSettings settings)
    : namespace_(std::move(pluginNamespace)), modelId_(std::move(modelId)), settings_(std::move(settings)) {}

genkit::GenerateStream AnthropicModel::generate(genkit::GenerateRequest request) {
    auto response = std::make_shared<genkit::GenerateResponse>();
    return genkit::GenerateStream(streamMessages(modelId_, settings_, std::move(request), response), response);
}

AnthropicPlugin::AnthropicPlugin(AnthropicSettings settings, QString pluginNamespace)
    : settings_(std::move(settings)), namespace_(std::move(pluginNamespace)) {}

std::shared_ptr<genkit::Model> AnthropicPlugin::resolveModel(const QString &modelId) {
    if (modelId.isEmpty())
        return nullptr;
    return std::make_shared<AnthropicModel>(namespace_, modelId, settings_);
}

}  // namespace pelto::llm
