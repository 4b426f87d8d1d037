// Reading the prices out of the model catalog: parseModelCatalog beside jq computing the same map
// (first catalog provider wins, input and output numbers required) from the same file, on a catalog
// the size of the public one and on one ten times larger. jq's time includes starting the program,
// as the app's time includes nothing but the parse.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "agent/llm/catalog/model_catalog.h"
#include "shared/core/json.h"

namespace {

// Generates a synthetic catalog, writes it to a temporary file and times two readers of that file.
// Each reader reports how many prices it found in `prices`, so a disagreement shows up in the
// results. Both fetch the file through catalogOf before their loops, which keeps the generation
// out of the timing. The list must keep at least ten names, since catalogText indexes it from 0 to
// 9.
const char *const kProviders[] = {
    "anthropic",     "openai",  "google", "openrouter", "amazon-bedrock", "google-vertex-anthropic",
    "google-vertex", "mistral", "groq",   "fireworks"};

// Ids step by 7 modulo twice the model count, so they stay distinct within a provider yet overlap
// between providers. With 400 models, anthropic's m = 344 and openai's m = 1 both give model-8,
// and anthropic's 6.5 and 6.0 must win over 1.5 and 3.0.
QByteArray catalogText(int modelsPerProvider) {
    Json catalog = Json::object();
    for (int p = 0; p < 10; ++p) {
        Json models = Json::object();
        for (int m = 0; m < modelsPerProvider; ++m) {
            // Providers share ids, so the first one's price has to win.
            const std::string id = "model-" + std::to_string((m * 7 + p) % (modelsPerProvider * 2));
            Json cost = {{"input", 0.5 + m % 13}, {"output", 2.0 + m % 17}};
            if (m % 3 == 0)
                cost["cache_read"] = 0.05 * (m % 5);
            // A textual price leaves the id open to a later provider: with 400 models, anthropic's
            // model-0 is unusable and google's m = 114 supplies it.
            if (m % 11 == 0)
                cost["output"] = "n/a";
            models[id] = {{"id", id},
                          {"name", "Model " + std::to_string(m)},
                          {"cost", cost},
                          {"limit", {{"context", 200000}, {"output", 32000}}},
                          {"tool_call", true}};
        }
        catalog[kProviders[p]] = {{"id", kProviders[p]}, {"models", models}};
    }
    return pelto::toJsonBytes(catalog);
}

// The type filters run before the reduce, so an entry without two numeric prices never claims its
// id. The last three of kProviders are not listed here and add nothing to the count.
constexpr const char *kJqProgram =
    R"(. as $c | reduce (["anthropic","openai","google","openrouter","amazon-bedrock","google-vertex-anthropic",)"
    R"("google-vertex"][] as $p | ($c[$p].models // {}) | to_entries[] | select(.value|type=="object") )"
    R"(| select(.value.cost|type=="object") | select((.value.cost.input|type)=="number" and )"
    R"((.value.cost.output|type)=="number")) as $e ({}; if has($e.key) then . else .[$e.key] = )"
    R"({input: $e.value.cost.input, output: $e.value.cost.output} end) | length)";

// dir must stay declared before path, which is initialised from it.
struct Catalog {
    QTemporaryDir dir;
    QString path;
    QByteArray text;
    explicit Catalog(int modelsPerProvider) : path(dir.path() + "/api.json"), text(catalogText(modelsPerProvider)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the catalog");
    }
};

// The first call builds both sizes; any argument but 400 gets the large one.
const Catalog &catalogOf(int modelsPerProvider) {
    static Catalog regular(400);
    static Catalog large(4000);
    return modelsPerProvider == 400 ? regular : large;
}

void parseModelCatalog(benchmark::State &state) {
    const Catalog &catalog = catalogOf(int(state.range(0)));
    size_t count = 0;
    for (auto _ : state) {
        QFile file(catalog.path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the catalog");
        count = pelto::llm::parseModelCatalog(file.readAll()).size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["prices"] = double(count);
    state.SetBytesProcessed(int64_t(state.iterations()) * catalog.text.size());
}

void jqPrices(benchmark::State &state) {
    const Catalog &catalog = catalogOf(int(state.range(0)));
    QByteArray count;
    for (auto _ : state) {
        QProcess jq;
        jq.start(QStringLiteral("jq"), {QString::fromLatin1(kJqProgram), catalog.path});
        // False when jq cannot start as well as after 60 seconds.
        if (!jq.waitForFinished(60000) || jq.exitCode() != 0) {
            state.SkipWithError("jq failed");
            return;
        }
        count = jq.readAllStandardOutput().trimmed();
    }
    state.counters["prices"] = count.toDouble();
    state.SetBytesProcessed(int64_t(state.iterations()) * catalog.text.size());
}

BENCHMARK(parseModelCatalog)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(jqPrices)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
