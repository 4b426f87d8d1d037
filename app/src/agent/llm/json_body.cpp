#include "agent/llm/json_body.h"

#include "agent/llm/sse_decoder.h"

namespace pelto::llm {

namespace {

// Bodies that are not event streams are only collected while someone wants their JSON; past this
// size the tap gives up instead of holding an unbounded body.
constexpr qsizetype kMaxCollectedBody = 64 * 1024 * 1024;

// The text is only read during the call, so it is wrapped, not copied.
std::optional<Json> jsonOf(QByteArrayView text) { return parseJson(QByteArray::fromRawData(text.data(), text.size())); }

// Copies of the body's chunks go here; it turns them into JSON values for the reader.
class JsonTap {
public:
    JsonTap(bool eventStream, std::function<void(const Json &)> reader)
        : eventStream_(eventStream), reader_(std::move(reader)), lines_(SseDecoder::kDefaultMaxEventBytes) {}

    void feed(const QByteArray &chunk) {
        if (broken_)
            return;
        if (!eventStream_) {
            if (collected_.size() + chunk.size() > kMaxCollectedBody)
                broken_ = true, collected_.clear();
            else
                collected_.append(chunk);
            return;
        }
        try {
            lines_.feed(chunk, [this](QByteArrayView line) { onLine(line); });
        } catch (const SseFormatError &) {
            broken_ = true;  // the consumer's own decoder reports a broken stream; the tap just stops
        }
    }

    void close() {
        if (broken_)
            return;
        if (!eventStream_) {
            if (auto json = jsonOf(collected_))
                reader_(*json);
            return;
        }
        try {
            lines_.finish([this](QByteArrayView line) { onLine(line); });
        } catch (const SseFormatError &) {
        }
    }

private:
    void onLine(QByteArrayView line) {
        if (!line.startsWith("data:"))
            return;
        if (auto json = jsonOf(line.sliced(5).trimmed()))
            reader_(*json);
    }

    bool eventStream_;
    std::function<void(const Json &)> reader_;
    SseLineSplitter lines_;
    QByteArray collected_;
    bool broken_ = false;
};

ByteStream tapped(ByteStream inner, std::unique_ptr<JsonTap> tap) {
    for (auto it = co_await inner.begin(); it != inner.end(); co_await ++it) {
        tap->feed(*it);
        co_yield *it;
    }
    tap->close();
}

}  // namespace

std::optional<Json> jsonBodyOf(const HttpRequest &request) {
    if (!request.isPlain())
        return std::nullopt;
    auto json = jsonOf(request.body);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

std::optional<Json> jsonPostBodyOf(const HttpRequest &request, const char *pathSuffix) {
    if (request.method != "POST" || !request.isPlain() || !request.url.path().endsWith(QLatin1String(pathSuffix)))
        return std::nullopt;
    return jsonBodyOf(request);
}

HttpRequest withJsonBody(const HttpRequest &request, const Json &body) {
    HttpRequest out;
    out.method = request.method;
    out.url = request.url;
    out.headers = request.headers;
    out.headers.remove("content-length");
    out.followRedirects = request.followRedirects;
    out.maxRedirects = 5;
    out.persistentConnection = true;
    out.body = toJsonBytes(body);
    out.scope = request.scope;
    out.cancel = request.cancel;
    return out;
}

HttpResponse readingJson(HttpResponse response, std::function<void(const Json &)> reader) {
    const bool eventStream =
        response.headers.value("content-type").value_or(QByteArray()).contains("text/event-stream");
    response.body = tapped(std::move(response.body), std::make_unique<JsonTap>(eventStream, std::move(reader)));
    return response;
}

}  // namespace pelto::llm
