// Cost of reading the AI settings record, of resolving a typed model query, and of one preference
// update (lock, read, merge, durable atomic write) as the preferences file grows.
#include "shared/models/ai_settings.h"
#include "shared/models/find_model.h"
#include "shared/storage/preferences_file.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace pelto;

static Json busySettings() {
    AiSettings s;
    s.provider = AiProvider::anthropic;
    for (int i = 0; i < 40; ++i) {
        s.modelPrices[QStringLiteral("model-%1").arg(i)] = {1.0 + i, 2.0 + i, 0.1};
        s.catalogPrices[QStringLiteral("catalog-%1").arg(i)] = {1.0, 2.0, std::nullopt};
        s.modelNames[QStringLiteral("model-%1").arg(i)] = QStringLiteral("Model %1").arg(i);
    }
    s.customModels[AiProvider::openAICompatible] = {QStringLiteral("llama3.3:70b"), QStringLiteral("qwen3:32b")};
    s.instructions = QString(2000, QLatin1Char('x'));
    return s.toJson();
}

static void BM_AiSettingsFromJson(benchmark::State &state) {
    const Json json = busySettings();
    for (auto _ : state)
        benchmark::DoNotOptimize(AiSettings::fromJson(json));
}
BENCHMARK(BM_AiSettingsFromJson)->Unit(benchmark::kMicrosecond);

static void BM_FindModel(benchmark::State &state) {
    const AiSettings settings = AiSettings::fromJson(busySettings());
    const std::vector<AiProvider> allowed(allAiProviders.begin(), allAiProviders.end());
    // A query found only by the third pass over every provider's candidates, and one that is not found.
    const QString query = state.range(0) ? QStringLiteral("qwen3 high") : QStringLiteral("no-such-model");
    for (auto _ : state)
        benchmark::DoNotOptimize(findModel(settings, allowed, query));
}
BENCHMARK(BM_FindModel)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

static void BM_PreferencesUpdate(benchmark::State &state) {
    QTemporaryDir dir;
    const PreferencesFile file(dir.filePath(QStringLiteral("preferences.json")));
    for (int i = 0; i < state.range(0); ++i)
        file.update({{QStringLiteral("key%1.v1").arg(i), busySettings()}});
    int n = 0;
    for (auto _ : state)
        file.update({{QStringLiteral("counter.v1"), Json(++n)}});
}
BENCHMARK(BM_PreferencesUpdate)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
