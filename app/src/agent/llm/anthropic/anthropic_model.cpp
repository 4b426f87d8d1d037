#include "agent/llm/anthropic/anthropic_model.h"

#include "agent/llm/anthropic/anthropic_request.h"
#include "agent/llm/anthropic/anthropic_stream_assembler.h"
#include "agent/llm/anthropic_endpoints.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/sse_decoder.h"
#include "agent/llm/wire_json.h"

namespace pelto::llm {

namespace {

using genkit::GenerateChunk;

// An error body larger than this is cut: it only goes into the error's details.
constexpr qsizetype kMaxErrorBody = 1024 * 1024;

QUrl messagesUrl(const QString &baseUrl) {
    QString base = baseUrl.isEmpty() ? QString::fromLatin1(kAnthropicDefaultBaseUrl) : baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/v1/messages"));
}

QCoro::Task<QByteArray> errorBodyOf(ByteStream &body) {
    QByteArray text;
    for (auto it = co_await body.begin(); it != body.end() && text.size() < kMaxErrorBody; co_await ++it)
        text += *it;
    co_return text.left(kMaxErrorBody);
}

genkit::ModelError httpError(int status, const QByteArray &body) {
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

void throwIfCancelled(const genkit::GenerateRequest &request) {
    if (request.cancel && request.cancel->isCancelled())
        throw genkit::RequestCancelledError();
}

QCoro::AsyncGenerator<GenerateChunk> streamMessages(QString modelId, AnthropicSettings settings,
                                                    genkit::GenerateRequest request,
                                                    std::shared_ptr<genkit::GenerateResponse> out) {
    throwIfCancelled(request);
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
    if (response.status >= 300) {
        const QByteArray body = co_await errorBodyOf(response.body);
        throw httpError(response.status, body);
    }

    SseDecoder decoder;
    AnthropicStreamAssembler assembler;
    std::vector<SseEvent> events;
    std::vector<GenerateChunk> chunks;
    // An error event or malformed bytes fail the answer, but only after the chunks of the events
    // before them were handed on, wherever the network happened to cut the stream.
    std::exception_ptr failure;
    std::exception_ptr malformed;
    auto take = [&](std::vector<SseEvent> &batch) {
        for (const SseEvent &event : batch) {
            const std::optional<Json> json = parseJson(event.data);
            if (!json || !json->is_object())
                continue;
            try {
                assembler.add(*json, chunks);
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        batch.clear();
    };
    for (auto it = co_await response.body.begin(); it != response.body.end(); co_await ++it) {
        try {
            decoder.feed(*it, events);
        } catch (const SseFormatError &) {
            malformed = std::current_exception();
        }
        take(events);
        for (GenerateChunk &chunk : chunks) {
            co_yield chunk;
            throwIfCancelled(request);
        }
        chunks.clear();
        if (failure || malformed)
            std::rethrow_exception(failure ? failure : malformed);
        throwIfCancelled(request);
    }
    try {
        decoder.finish(events);
    } catch (const SseFormatError &) {
        malformed = std::current_exception();
    }
    take(events);
    for (GenerateChunk &chunk : chunks)
        co_yield chunk;
    if (failure || malformed)
        std::rethrow_exception(failure ? failure : malformed);
    *out = assembler.toResponse();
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
