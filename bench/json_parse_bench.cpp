// parseJson against the JSON library's own parser, which it replaced, on the texts the app reads:
// streamed provider events, a settings file, one chat record, a long document past the size for
// which each thread keeps its parser, and an object with thousands of keys. The fast parser alone,
// without building the tree, is the floor.
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include "shared/core/json.h"

namespace {

// Finds the recording relative to this source file, so the source tree must still be in place at
// run time. A missing recording ends the program instead of leaving an input with no texts.
QByteArray recordedStream() {
    const QString path = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                         QStringLiteral("/../app/src/agent/llm/testdata/anthropic_stream.sse");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Stepping by 3 through 12 words repeats four of them: seed 0 gives build, module, pointer, window
// and round again, seed 2 gives função, cache, ✓, queue. The texts thus mix plain ASCII with
// multi-byte characters, and the line break at the end has to be escaped in JSON. The seed must
// not be negative, or the index would be too.
std::string sentence(int seed) {
    static const char *const words[] = {"build",   "linker", "função", "module", "テスト", "cache",
                                        "pointer", "thread", "✓",      "window", "symbol", "queue"};
    std::string text;
    for (int w = 0; w < 14; ++w)
        text += std::string(words[(seed * 7 + w * 3) % 12]) + (w == 13 ? ".\n" : " ");
    return text;
}

// Message `i` has `i % 3` tool calls, so message 5 has two, toolu_1015 and toolu_1016; multiplying
// by 3 keeps the references distinct across messages. As `k` stays below `i % 3`, `i - k` is never
// negative, as sentence() needs.
Json message(int i) {
    // Starts as an array so that a message without calls writes `[]` and not null.
    Json toolCalls = Json::array();
    for (int k = 0; k < i % 3; ++k)
        toolCalls.push_back(
            {{"ref", "toolu_" + std::to_string(1000 + i * 3 + k)},
             {"name", "readFile"},
             {"input", {{"path", "src/file_" + std::to_string(k) + ".cpp"}, {"offset", 1}, {"limit", 200}}},
             {"output", {{"content", sentence(i + k) + sentence(i - k)}, {"totalLines", 180}}}});
    return {
        {"role", i % 2 ? "model" : "user"},   {"text", sentence(i) + sentence(i + 1) + sentence(i + 2)},
        {"sentAt", 1765957699123 + i * 1000}, {"usage", {{"input", 20000 + i}, {"output", 800}, {"cacheRead", 18000}}},
        {"cost", 0.0125 * (i % 7 + 1)},       {"toolCalls", toolCalls}};
}

struct Input {
    const char *name;
    std::vector<QByteArray> texts;
};

// The position in this list is the benchmark's argument, 0 to 4, so the order decides which input
// each row measures. Built once, on the first call, so all three parsers read the same bytes.
const std::vector<Input> &inputs() {
    static const std::vector<Input> all = [] {
        std::vector<Input> out;
        Input events{"provider events", {}};
        // Keeps what follows the six characters of "data: ", one JSON text per event; the stream's
        // other lines are not JSON.
        for (const QByteArray &line : recordedStream().split('\n'))
            if (line.startsWith("data: "))
                events.texts.push_back(line.mid(6));
        out.push_back(std::move(events));

        Json settings = Json::object();
        for (int i = 0; i < 40; ++i)
            settings["modelPrices"]["model-" + std::to_string(i)] = {
                {"input", 1.0 + i}, {"output", 2.0 + i}, {"cached", 0.1}};
        settings["instructions"] = std::string(2000, 'x');
        out.push_back({"settings file", {pelto::toJsonBytes(settings, 2)}});

        Json chat = {{"id", "1765957699123456"}, {"title", "Refactor the build"}, {"messages", Json::array()}};
        // The first 20 messages are written out as the chat record before the same value grows to
        // 2,000 for the long chat, so the short text must be taken before the second loop.
        for (int i = 0; i < 20; ++i)
            chat["messages"].push_back(message(i));
        out.push_back({"chat record", {pelto::toJsonBytes(chat)}});

        for (int i = 20; i < 2000; ++i)
            chat["messages"].push_back(message(i));
        out.push_back({"long chat", {pelto::toJsonBytes(chat)}});

        // One object with thousands of keys, such as a map from file to state: each key is checked
        // against the earlier ones.
        Json wide = Json::object();
        // `i` in the file name keeps all 5,000 keys distinct, while the 97 folders give many of
        // them a common start: 100 becomes src/module_3/file_100.cpp.
        for (int i = 0; i < 5000; ++i)
            wide["src/module_" + std::to_string(i % 97) + "/file_" + std::to_string(i) + ".cpp"] = i;
        out.push_back({"wide object", {pelto::toJsonBytes(wide)}});
        return out;
    }();
    return all;
}

// One iteration parses every text of the chosen input, so the time for the provider events covers
// the whole stream. `parse` returns whether the text was valid. The inputs are fetched and their
// bytes added up before the timed loop.
template <typename Parse>
void run(benchmark::State &state, Parse parse) {
    const Input &input = inputs()[static_cast<size_t>(state.range(0))];
    int64_t bytes = 0;
    for (const QByteArray &text : input.texts)
        bytes += text.size();
    for (auto _ : state)
        for (const QByteArray &text : input.texts)
            if (!parse(text))
                state.SkipWithError("a text did not parse");
    state.SetLabel(QStringLiteral("%1, %2 bytes").arg(QLatin1String(input.name)).arg(bytes).toStdString());
    // An item is one text: the rate counts single events for the first input and whole documents
    // for the others.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.texts.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LibraryParser(benchmark::State &state) {
    run(state, [](const QByteArray &text) {
        // No callback and no exceptions: a bad text comes back as a discarded value, which the
        // return below tests. The tree is destroyed before the lambda returns, so freeing it is
        // part of the time.
        Json json = Json::parse(text.begin(), text.end(), nullptr, false);
        benchmark::DoNotOptimize(json);
        return !json.is_discarded();
    });
}

void BM_ParseJson(benchmark::State &state) {
    run(state, [](const QByteArray &text) {
        // Also destroyed within the timed call, which keeps it comparable with the library's
        // parser.
        std::optional<Json> json = pelto::parseJson(text);
        benchmark::DoNotOptimize(json);
        return json.has_value();
    });
}

void BM_FastParserOnly(benchmark::State &state) {
    // Kept across all texts and iterations so its buffers are reused. `root` points into the
    // parser's own document and holds only until the next parse, so it must not leave the lambda.
    simdjson::dom::parser parser;
    run(state, [&parser](const QByteArray &text) {
        simdjson::dom::element root;
        const bool parsed =
            parser.parse(text.constData(), static_cast<size_t>(text.size())).get(root) == simdjson::SUCCESS;
        benchmark::DoNotOptimize(root);
        return parsed;
    });
}

// The range has to match the five entries of inputs() in all three registrations: a higher number
// would index past the end, and a new input is not measured until the range grows.
BENCHMARK(BM_LibraryParser)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseJson)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FastParserOnly)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
