/*
 * Sends a chat request over HTTP and passes the server's event stream on as generated chunks.
 * `resolveModel` gives each model a copy of the plug-in's settings, and `generate` wraps the
 * coroutine `streamCompletions`, which builds the request, sends it and feeds the events to a
 * `ChatCompletionStream`. The coroutine and the returned `GenerateStream` share one response
 * object, which is handed to `answerChunks` as `out`.
 */
#include "agent/llm/chat_completions/chat_completions_model.h"

#include "agent/llm/base_url.h"
#include "agent/llm/chat_completions/chat_completion_stream.h"
#include "agent/llm/event_chunk_stream.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/http_errors.h"
#include "agent/llm/openai_style_wire.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;

// Slashes at the end are stripped first, so a base ending in `/v1/` gives `/v1/chat/completions`
// and not a doubled slash.
QUrl completionsUrl(const QString &baseUrl) {
    const QString base =
        withoutTrailingSlashes(baseUrl.isEmpty() ? QString::fromLatin1(kLocalChatCompletionsBaseUrl) : baseUrl);
    return QUrl(base + QStringLiteral("/chat/completions"));
}

// Prefers the message found inside the body and falls back to the body itself, so status 500 with
// `upstream crashed` reads `API error (500): upstream crashed`.
genkit::ModelError chatCompletionsHttpError(int status, const QByteArray &body) {
    const QString bodyText = QString::fromUtf8(body);
    const QString message = openAiErrorMessageIn(body).value_or(bodyText);
    return genkit::ModelError(genkit::statusForHttpStatus(status),
                              QStringLiteral("API error (%1): %2").arg(status).arg(message), bodyText);
}

// The parameters are taken by value so that the coroutine's frame owns them: it can still run
// after `generate` has returned.
QCoro::AsyncGenerator<GenerateChunk> streamCompletions(QString modelId, ChatCompletionsSettings settings,
                                                       genkit::GenerateRequest request,
                                                       std::shared_ptr<genkit::GenerateResponse> out) {
    throwIfCancelled(request.cancel);
    HttpRequest http;
    http.method = "POST";
    http.url = completionsUrl(settings.baseUrl);
    http.headers = settings.headers;
    if (!settings.apiKey.isEmpty()) {
        // Runs before the key joins the headers, so a URL that may not carry secrets ends the call
        // before anything is sent. Without a key the check is skipped.
        requireSecretTransport(http.url);
        http.headers.append("Authorization", "Bearer " + settings.apiKey.toUtf8());
    }
    http.headers.append("Content-Type", "application/json");
    http.headers.append("Accept", "text/event-stream");
    const ChatCompletionsOptions options = ChatCompletionsOptions::fromJson(request.config);
    http.body = toJsonBytes(chatCompletionsRequest(modelId, request, options, settings.reasoningForm));
    http.scope = request.scope;
    http.cancel = request.cancel;

    // Copied because `http` is moved into the send, and the error message still needs the URL.
    const QUrl url = http.url;
    // Declared outside the `try` so that only a failure of the send itself becomes an
    // `unreachableError`; reading the answer happens after that block.
    std::optional<HttpResponse> sent;
    try {
        sent.emplace(co_await settings.client->send(std::move(http)));
    } catch (const HttpClientError &error) {
        throw unreachableError(url, error.message(), std::current_exception());
    }
    HttpResponse &response = *sent;
    // The assembler outlives the event stream: the whole answer is read from it at the end.
    auto stream = std::make_shared<ChatCompletionStream>();
    AnswerReader reader{chatCompletionsHttpError,
                        [stream](const Json &event, std::vector<GenerateChunk> &chunks) { stream->add(event, chunks); },
                        [stream] { return stream->toResponse(); }};
    auto chunks = answerChunks(std::move(response), std::move(reader), request.cancel, out);
    for (auto it = co_await chunks.begin(); it != chunks.end(); co_await ++it)
        co_yield *it;
}

}  // namespace

ChatCompletionsModel::ChatCompletionsModel(QString pluginNamespace, QString modelId, ChatCompletionsSettings settings)
    : namespace_(std::move(pluginNamespace)), modelId_(std::move(modelId)), settings_(std::move(settings)) {}

genkit::GenerateStream ChatCompletionsModel::generate(genkit::GenerateRequest request) {
    auto response = std::make_shared<genkit::GenerateResponse>();
    return genkit::GenerateStream(streamCompletions(modelId_, settings_, std::move(request), response), response);
}

ChatCompletionsPlugin::ChatCompletionsPlugin(ChatCompletionsSettings settings, QString pluginNamespace)
    : settings_(std::move(settings)), namespace_(std::move(pluginNamespace)) {}

std::shared_ptr<genkit::Model> ChatCompletionsPlugin::resolveModel(const QString &modelId) {
    // Any other id gets a model at once, without asking the server whether it exists.
    if (modelId.isEmpty())
        return nullptr;
    return std::make_shared<ChatCompletionsModel>(namespace_, modelId, settings_);
}

}  // namespace pelto::llm
