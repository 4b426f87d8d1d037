// The line diff on 10,000-line files with 1 %, 10 % and 50 % of their lines changed, beside
// `git diff --no-index` on the same files in the same run (a process started and read to its end
// each time, so its figures include starting git). The shuffled case is the worst the edit cap
// allows: every line has a partner on the other side but hardly any keeps its place, so the search
// runs all the way to the cap before it gives up.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>

#include "agent/tools/line_diff.h"
#include "shared/core/text_lines.h"

namespace {

constexpr int fileLines = 10000;

struct FilePair {
    QString oldText;
    QString newText;
    QStringList oldLines;
    QStringList newLines;
    QString oldPath;
    QString newPath;
};

// Code-like lines: mostly unique statements, with braces, blank lines and returns repeated
// throughout as in real sources.
QString codeLine(std::mt19937 &random) {
    switch (random() % 8) {
    case 0:
        return QStringLiteral("}");
    case 1:
        return QString();
    case 2:
        return QStringLiteral("    return result;");
    default:
        return QStringLiteral("    int v%1 = compute(v%2, %3);").arg(random()).arg(random() % 1000).arg(random() % 97);
    }
}

void writeFile(const QString &path, const QString &text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(path));
}

// percent > 0: that share of lines, chosen at random, replaced by new ones. percent == 0: the
// same lines shuffled.
const FilePair &filePair(int percent) {
    static QTemporaryDir folder;
    static std::map<int, FilePair> pairs;
    auto found = pairs.find(percent);
    if (found != pairs.end())
        return found->second;
    std::mt19937 random(20240 + unsigned(percent));
    QStringList before;
    for (int i = 0; i < fileLines; ++i)
        before << codeLine(random);
    QStringList after = before;
    if (percent == 0) {
        std::shuffle(after.begin(), after.end(), random);
    } else {
        std::vector<int> order(fileLines);
        for (int i = 0; i < fileLines; ++i)
            order[size_t(i)] = i;
        std::shuffle(order.begin(), order.end(), random);
        for (int i = 0; i < fileLines * percent / 100; ++i)
            after[order[size_t(i)]] = QStringLiteral("    changed(%1);").arg(random());
    }
    FilePair pair;
    pair.oldText = before.join(u'\n') + u'\n';
    pair.newText = after.join(u'\n') + u'\n';
    pair.oldLines = pelto::textLines(pair.oldText);
    pair.newLines = pelto::textLines(pair.newText);
    pair.oldPath = folder.filePath(QStringLiteral("old-%1.txt").arg(percent));
    pair.newPath = folder.filePath(QStringLiteral("new-%1.txt").arg(percent));
    writeFile(pair.oldPath, pair.oldText);
    writeFile(pair.newPath, pair.newText);
    return pairs.emplace(percent, std::move(pair)).first->second;
}

void BM_DiffLines(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    for (auto _ : state)
        benchmark::DoNotOptimize(pelto::tools::diffLines(pair.oldLines, pair.newLines));
}

void BM_UnifiedDiff(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    qsizetype length = 0;
    for (auto _ : state) {
        const QString diff = pelto::tools::unifiedDiff(pair.oldText, pair.newText);
        length = diff.size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["diff_chars"] = double(length);
}

void BM_GitDiffNoIndex(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    qsizetype length = 0;
    for (auto _ : state) {
        QProcess git;
        git.start(QStringLiteral("git"),
                  {"diff", "--no-index", "--no-color", "--no-ext-diff", pair.oldPath, pair.newPath});
        if (!git.waitForFinished(60000))
            state.SkipWithError("git diff did not finish");
        length = git.readAllStandardOutput().size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["diff_bytes"] = double(length);
}

}  // namespace

BENCHMARK_CAPTURE(BM_DiffLines, changed_1pct, 1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiff, changed_1pct, 1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, changed_1pct, 1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffLines, changed_10pct, 10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiff, changed_10pct, 10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, changed_10pct, 10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffLines, changed_50pct, 50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiff, changed_50pct, 50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, changed_50pct, 50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffLines, shuffled_worst, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiff, shuffled_worst, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, shuffled_worst, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
