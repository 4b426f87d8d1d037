/*
 * Sends a generate request to Gemini and streams back its chunks. GeminiPlugin makes a model per
 * id, and the model's generate starts streamGemini, which builds the HTTP request and hands the
 * response to answerChunks with callbacks into one assembler. The stream and the coroutine share a
 * response object, which is filled in once the events have ended.
 */
#include "agent/llm/gemini/gemini_model.h"

#include "agent/llm/base_url.h"
#include "agent/llm/event_chunk_stream.h"
#include "agent/llm/gemini/gemini_request.h"
#include "agent/llm/gemini/gemini_stream_assembler.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/openai_style_wire.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;

QUrl streamUrl(const QString &baseUrl, const QString &modelId) {
    const QString base =
        withoutTrailingSlashes(baseUrl.isEmpty() ? QString::fromLatin1(kGeminiDefaultBaseUrl) : baseUrl);
    // The id goes into the path as one segment; a slash or query character in it must not escape.
    const QString id = QString::fromUtf8(QUrl::toPercentEncoding(modelId));
    // The id "a/b" becomes "/models/a%2Fb:streamGenerateContent". Strict mode makes a malformed
    // base URL give an invalid QUrl instead of a silently corrected one.
    return QUrl(base + QStringLiteral("/models/") + id + QStringLiteral(":streamGenerateContent?alt=sse"),
                QUrl::StrictMode);
}

genkit::ModelError geminiHttpError(int status, const QByteArray &body) {
    const QString bodyText = QString::fromUtf8(body);
    std::optional<Json> json = parseJson(body);
    // Some errors come as a list holding one error answer.
    if (json && json->is_array() && !json->empty())
        json = json->front();
    // Points into json, which therefore has to live until geminiError has been called. A body that
    // isn't JSON, or has no error object, still reports its status and text.
    const Json *error = json ? objectAt(*json, "error") : nullptr;
    return geminiError(error ? *error : Json::object(), status, bodyText);
}

// Parameters are taken by value because the coroutine keeps running after generate has returned.
QCoro::AsyncGenerator<GenerateChunk> streamGemini(QString modelId, GeminiSettings settings,
                                                  genkit::GenerateRequest request,
                                                  std::shared_ptr<genkit::GenerateResponse> out) {
    throwIfCancelled(request.cancel);
    HttpRequest http;
    http.method = "POST";
    http.url = streamUrl(settings.baseUrl, modelId);
    // Runs before the key is put into the headers, so a throw here means no request carrying it is
    // built.
    requireSecretTransport(http.url);
    http.headers = {
        {"x-goog-api-key", settings.apiKey.toUtf8()},
        {"Content-Type", "application/json"},
        {"Accept", "text/event-stream"},
    };
    http.body = toJsonBytes(geminiRequestBody(request));
    http.scope = request.scope;
    // The same token goes to the HTTP client and, further down, to answerChunks, so one cancel
    // covers both sending and reading.
    http.cancel = request.cancel;

    HttpResponse response = co_await settings.client->send(std::move(http));
    // The assembler outlives the event stream: the whole answer is read from it at the end.
    auto assembler = std::make_shared<GeminiStreamAssembler>();
    // Both lambdas own the same assembler, so finish sees all that add has gathered.
    AnswerReader reader{
        geminiHttpError,
        [assembler](const Json &event, std::vector<GenerateChunk> &chunks) { assembler->add(event, chunks); },
        [assembler] { return assembler->toResponse(); }};
    auto chunks = answerChunks(std::move(response), std::move(reader), request.cancel, out);
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        co_yield *it;
}

}  // namespace

GeminiModel::GeminiModel(QString modelId, GeminiSettings settings)
    : modelId_(std::move(modelId)), settings_(std::move(settings)) {}

genkit::GenerateStream GeminiModel::generate(genkit::GenerateRequest request) {
    auto response = std::make_shared<genkit::GenerateResponse>();
    // Settings are copied into the coroutine, so the stream doesn't depend on this model staying
    // alive. Until the stream has run to its end, response holds only default values.
    return genkit::GenerateStream(streamGemini(modelId_, settings_, std::move(request), response), response);
}

// Any non-empty id gives a new model without a lookup; the models share the plugin's HTTP client.
std::shared_ptr<genkit::Model> GeminiPlugin::resolveModel(const QString &modelId) {
    if (modelId.isEmpty())
        return nullptr;
    return std::make_shared<GeminiModel>(modelId, settings_);
}

}  // namespace pelto::llm
