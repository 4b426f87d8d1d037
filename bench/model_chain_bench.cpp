// Cost per streamed event of a Messages answer passing the whole model HTTP chain (retry hints,
// prompt cache with a usage reader, request defaults, web search with a sources reader) and the
// Anthropic client's decoding into chunks. The bottom client answers from memory, so what is
// measured is the layer's own work, not the network.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "agent/llm/anthropic/anthropic_model.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/genkit/model.h"
#include "agent/llm/request_scope.h"

using namespace pelto::llm;
using namespace pelto::genkit;

namespace {

QByteArray eventOf(const Json &data) {
    return "event: " + QByteArray::fromStdString(data["type"].get<std::string>()) +
           "\ndata: " + pelto::toJsonBytes(data) + "\n\n";
}

Json jsonOf(const char *text) { return pelto::parseJson(text).value(); }

// A streamed answer of `deltas` text deltas, cut into network-sized pieces.
QList<QByteArray> answerOf(int deltas, qsizetype pieceSize) {
    QByteArray all = eventOf(jsonOf(R"({"type":"message_start","message":{"id":"m","type":"message",
        "role":"assistant","model":"claude-opus-4-7","content":[],"usage":{"input_tokens":10,"cache_read_input_tokens":5}}})"));
    all += eventOf(jsonOf(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"));
    for (int i = 0; i < deltas; ++i)
        all += eventOf(Json{{"type", "content_block_delta"},
                            {"index", 0},
                            {"delta", {{"type", "text_delta"}, {"text", "a few words of the answer, "}}}});
    all += eventOf(jsonOf(R"({"type":"content_block_stop","index":0})"));
    all +=
        eventOf(jsonOf(R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":900}})"));
    all += eventOf(jsonOf(R"({"type":"message_stop"})"));
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < all.size(); at += pieceSize)
        pieces.append(all.mid(at, pieceSize));
    return pieces;
}

class MemoryClient : public HttpClient {
public:
    explicit MemoryClient(QList<QByteArray> pieces) : pieces_(std::move(pieces)) {}
    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        HttpResponse response;
        response.status = 200;
        response.headers = {{"content-type", "text/event-stream"}};
        response.request = std::move(request);
        response.body = byteStreamOf(pieces_);
        co_return response;
    }
    void close() override {}

private:
    QList<QByteArray> pieces_;
};

QCoro::Task<std::size_t> run(Model &model, GenerateRequest request) {
    std::size_t chunks = 0;
    co_await generate(model, std::move(request), [&](const GenerateChunk &) { ++chunks; });
    co_return chunks;
}

void BM_ChainPerEvent(benchmark::State &state) {
    const int deltas = 2000;
    auto chain = chatHttpClient([] { return false; }, std::make_shared<MemoryClient>(answerOf(deltas, state.range(0))));
    AnthropicModel model("anthropic", "claude-opus-4-7", {"key", "https://api.anthropic.com", chain});
    GenerateRequest request;
    request.messages = {Message{Role::user, {Part::makeText("Hello")}}};
    qint64 cacheRead = 0;
    std::size_t sources = 0;
    request.scope = RequestScope::withSources(
        RequestScope::searching(RequestScope::withUsage(nullptr, [&](const CacheUsage &u) { cacheRead += u.read; })),
        [&](const std::vector<pelto::WebSource> &s) { sources += s.size(); });
    for (auto _ : state) {
        const std::size_t chunks = QCoro::waitFor(run(model, request));
        if (chunks != static_cast<std::size_t>(deltas) + 1)
            state.SkipWithError("unexpected number of chunks");
    }
    benchmark::DoNotOptimize(cacheRead);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (deltas + 6));
    // Seconds per event (shown inverted: the smaller the better).
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations()) * (deltas + 6),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Pieces of one event each (about 130 bytes), and of 16 KiB.
BENCHMARK(BM_ChainPerEvent)->Arg(130)->Arg(16 * 1024)->Unit(benchmark::kMillisecond);

}  // namespace
