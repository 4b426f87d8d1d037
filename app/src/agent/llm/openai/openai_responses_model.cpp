/*
 * Turns a generation request into one streamed POST and yields chunks as the server's events come
 * in. The model returns a stream over a generator, which checks for cancellation, builds the
 * address, headers and body, and sends them. An event assembler, reached through callbacks, then
 * makes chunks from the events and the whole answer at the end. Generator and stream share one
 * response object, which is how that answer gets from one to the other.
 */
#include "agent/llm/openai/openai_responses_model.h"

#include "agent/llm/base_url.h"
#include "agent/llm/event_chunk_stream.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/openai/openai_responses_request.h"
#include "agent/llm/openai/response_event_stream.h"
#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;

// Slashes at the end are dropped before the path is added, so a base ending in "/v1///" gives
// "/v1/responses".
QUrl responsesUrl(const QString &baseUrl) {
    const QString base =
        withoutTrailingSlashes(baseUrl.isEmpty() ? QString::fromLatin1(kOpenAiDefaultBaseUrl) : baseUrl);
    return QUrl(base + QStringLiteral("/responses"));
}

// The text comes from error.message when the body is JSON of that shape; otherwise the body itself
// is used, so a 502 with "Bad gateway" reads "OpenAI API error (502): Bad gateway". The details
// keep the full body in both cases.
genkit::ModelError responsesHttpError(int status, const QByteArray &body) {
    const QString bodyText = QString::fromUtf8(body);
    std::optional<QString> message;
    if (const std::optional<Json> json = parseJson(body))
        if (const Json *error = objectAt(*json, "error"))
            message = textAt(*error, "message");
    return genkit::ModelError(genkit::statusForHttpStatus(status),
                              QStringLiteral("OpenAI API error (%1): %2").arg(status).arg(message.value_or(bodyText)),
                              bodyText);
}

// Parameters are taken by value because the generator can outlive the model that started it. Its
// body first runs when a chunk is asked for, so failures before sending surface there, not in
// generate().
QCoro::AsyncGenerator<GenerateChunk> streamResponses(QString modelId, OpenAiResponsesSettings settings,
                                                     genkit::GenerateRequest request,
                                                     std::shared_ptr<genkit::GenerateResponse> out) {
    throwIfCancelled(request.cancel);
    HttpRequest http;
    http.method = "POST";
    http.url = responsesUrl(settings.baseUrl);
    // This check comes before the key is put in a header, so if it throws, nothing has been sent.
    requireSecretTransport(http.url);
    http.headers = {
        {"Authorization", "Bearer " + settings.apiKey.toUtf8()},
        {"Content-Type", "application/json"},
        {"Accept", "text/event-stream"},
    };
    const OpenAiResponsesOptions options = OpenAiResponsesOptions::fromJson(request.config);
    http.body = toJsonBytes(responsesRequest(modelId, request, options));
    http.scope = request.scope;
    http.cancel = request.cancel;

    // Transport failures reach the caller as the client raised them: the retry policy knows them.
    HttpResponse response = co_await settings.client->send(std::move(http));
    // The assembler outlives the event stream: the whole answer is read from it at the end.
    auto stream = std::make_shared<ResponseEventStream>();
    AnswerReader reader{responsesHttpError,
                        [stream](const Json &event, std::vector<GenerateChunk> &chunks) { stream->add(event, chunks); },
                        [stream] { return stream->toResponse(); }};
    auto chunks = answerChunks(std::move(response), std::move(reader), request.cancel, out);
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        co_yield *it;
}

}  // namespace

OpenAiResponsesModel::OpenAiResponsesModel(QString modelId, OpenAiResponsesSettings settings)
    : modelId_(std::move(modelId)), settings_(std::move(settings)) {}

genkit::GenerateStream OpenAiResponsesModel::generate(genkit::GenerateRequest request) {
    auto response = std::make_shared<genkit::GenerateResponse>();
    return genkit::GenerateStream(streamResponses(modelId_, settings_, std::move(request), response), response);
}

// Ids are not checked against a list: an empty one gives no model, and a wrong one shows up only
// once a call is made.
std::shared_ptr<genkit::Model> OpenAiResponsesPlugin::resolveModel(const QString &modelId) {
    if (modelId.isEmpty())
        return nullptr;
    return std::make_shared<OpenAiResponsesModel>(modelId, settings_);
}

}  // namespace pelto::llm
