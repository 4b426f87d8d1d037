// The line diff on 10,000-line files with 1 %, 10 % and 50 % of their lines replaced, and with the
// same lines shuffled, beside `git diff --no-index` on the same files.
//
// Where both give the same hunks (1 % and 10 %), the two take turns in one benchmark: the app's
// whole hunk text (uncut, as git prints all of it) against git started and read to its end, so
// git's figures include starting it (timed alone as well). Every turn checks that the hunks are the
// same, headers read alike (git leaves out a length of 1); a hunk that removes another copy of an
// equal line than git's does is counted apart (`hunks_reordered`).
//
// The other two are not the same work and are reported apart: their shortest scripts need more
// edits than the diff's cap allows, so the app shows the whole file removed and added (checked
// here), while git computes a real diff. The shuffled case is the worst the cap allows: every line
// has a partner on the other side but hardly any keeps its place, so the search runs all the way
// to the cap before it gives up.
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <random>

#include "agent/tools/line_diff.h"
#include "shared/core/text_lines.h"
#include "support/code_lines.h"
#include "support/paired_runs.h"

namespace {

using namespace bench_support;

constexpr int fileLines = 10000;

struct FilePair {
    QString oldText;
    QString newText;
    QStringList oldLines;
    QStringList newLines;
    QString oldPath;
    QString newPath;
};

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
    writeText(pair.oldPath, pair.oldText);
    writeText(pair.newPath, pair.newText);
    return pairs.emplace(percent, std::move(pair)).first->second;
}

Ran gitDiff(const FilePair &pair) {
    // Exit code 1: the files differ.
    return runProgram(QStringLiteral("git"),
                      {"diff", "--no-index", "--no-color", "--no-ext-diff", pair.oldPath, pair.newPath}, QString(), {},
                      1);
}

// git's output as the app writes hunks: without the file headers, every length written out, no
// function name after a header, no line break after the last line.
QByteArray hunksOf(const QByteArray &gitOutput) {
    QList<QByteArray> lines = gitOutput.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto firstHunk =
        std::find_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("@@ "); });
    QList<QByteArray> hunks(firstHunk, lines.end());
    for (QByteArray &line : hunks) {
        if (!line.startsWith("@@ "))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 4)
            continue;
        const auto withLength = [](QByteArray range) { return range.contains(',') ? range : range + ",1"; };
        line = "@@ " + withLength(fields[1]) + ' ' + withLength(fields[2]) + " @@";
    }
    return hunks.join('\n');
}

QList<QList<QByteArray>> hunkList(const QByteArray &hunks) {
    QList<QList<QByteArray>> list;
    for (const QByteArray &line : hunks.split('\n')) {
        if (line.startsWith("@@ ") || list.isEmpty())
            list.append(QList<QByteArray>());
        list.last().append(line);
    }
    return list;
}

// Empty when both give the same hunks. Where a change could as well remove or add another copy of
// an equal line (one of two "}" lines), two shortest diffs may pick different copies: such a hunk
// has the same header and the same lines, in another order, and is counted in `reordered`.
std::string hunkDifference(const QByteArray &mine, const QByteArray &theirs, qsizetype &hunks, qsizetype &reordered) {
    const QList<QList<QByteArray>> a = hunkList(mine);
    const QList<QList<QByteArray>> b = hunkList(theirs);
    hunks = b.size();
    reordered = 0;
    if (a.size() != b.size())
        return "the app gives " + std::to_string(a.size()) + " hunks, git " + std::to_string(b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        QList<QByteArray> sortedA = a[i];
        QList<QByteArray> sortedB = b[i];
        std::sort(sortedA.begin(), sortedA.end());
        std::sort(sortedB.begin(), sortedB.end());
        if (a[i].first() != b[i].first() || sortedA != sortedB)
            return "hunk " + std::to_string(i + 1) + ": app \"" + a[i].join('|').left(300).toStdString() +
                   "\", git \"" + b[i].join('|').left(300).toStdString() + '"';
        ++reordered;
    }
    return {};
}

void BM_UnifiedDiffOverGitDiff(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    qsizetype hunks = 0;
    qsizetype reordered = 0;
    takeTurns(
        state, [&] { return pelto::tools::unifiedDiff(pair.oldText, pair.newText, std::nullopt); },
        [&] { return gitDiff(pair); },
        [&](const QString &mine, const Ran &git) -> std::string {
            if (!git.ok)
                return "git diff failed: " + git.err.toStdString();
            return hunkDifference(mine.toUtf8(), hunksOf(git.out), hunks, reordered);
        });
    state.counters["hunks"] = double(hunks);
    state.counters["hunks_reordered"] = double(reordered);
}

// A search past the cap: the app's answer must be one hunk of the whole file.
void BM_UnifiedDiffCapped(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    QString diff;
    for (auto _ : state) {
        diff = pelto::tools::unifiedDiff(pair.oldText, pair.newText, std::nullopt);
        benchmark::DoNotOptimize(diff);
    }
    const QString wholeFile = QStringLiteral("@@ -1,%1 +1,%1 @@\n").arg(fileLines);
    if (!diff.startsWith(wholeFile) || diff.count(QStringLiteral("\n@@")) != 0)
        state.SkipWithError("the diff is not the capped whole-file hunk");
    state.SetLabel("capped: the whole file removed and added");
}

// git's real diff of the capped cases, for what it costs; no ratio, as the app does other work.
void BM_GitDiffNoIndex(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    qsizetype hunkLines = 0;
    for (auto _ : state) {
        const Ran git = gitDiff(pair);
        if (!git.ok) {
            state.SkipWithError("git diff failed");
            break;
        }
        hunkLines = git.out.count('\n');
    }
    state.counters["hunk_lines"] = double(hunkLines);
}

// What starting git costs alone: `git diff --no-index` of two one-line files that differ, for the
// share of the paired figures that is process start rather than diff.
void BM_GitDiffStartAlone(benchmark::State &state) {
    static QTemporaryDir folder;
    FilePair pair;
    pair.oldPath = folder.filePath(QStringLiteral("old.txt"));
    pair.newPath = folder.filePath(QStringLiteral("new.txt"));
    writeText(pair.oldPath, QStringLiteral("a\n"));
    writeText(pair.newPath, QStringLiteral("b\n"));
    for (auto _ : state) {
        if (!gitDiff(pair).ok) {
            state.SkipWithError("git diff failed");
            break;
        }
    }
}

// The diff as pairs of lines, without the hunk text.
void BM_DiffLines(benchmark::State &state, int percent) {
    const FilePair &pair = filePair(percent);
    for (auto _ : state)
        benchmark::DoNotOptimize(pelto::tools::diffLines(pair.oldLines, pair.newLines));
}

}  // namespace

BENCHMARK_CAPTURE(BM_UnifiedDiffOverGitDiff, changed_1pct, 1)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(BM_UnifiedDiffOverGitDiff, changed_10pct, 10)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_GitDiffStartAlone)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DiffLines, changed_10pct, 10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiffCapped, changed_50pct, 50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, changed_50pct, 50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_UnifiedDiffCapped, shuffled_worst, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GitDiffNoIndex, shuffled_worst, 0)->UseRealTime()->Unit(benchmark::kMillisecond);
