// The files an "@" mention offers, ranked anew on each keystroke of a query typed into the message
// box, side by side with `fzf --filter` on the same 100,000 paths: one turn of each per keystroke,
// from the lone "@" (the shallowest files) to the whole query. Every turn checks, untimed, that each
// file the box offers is one fzf matched too, and that the box offers as many as it may (50, or all
// of fzf's when fewer). The paths come from a fixed seed, once per run.
#include <QSet>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

#include "features/chat/ui/composer/mention_rules.h"
#include "support/paired_runs.h"

namespace {

using namespace pelto;
using namespace bench_support;

constexpr int kPathCount = 100000;
// What a user types after "@", one keystroke after another.
const QString kTyped = QStringLiteral("srcviewrow");

const char *const kParts[] = {"src",    "app",     "lib",    "test",  "view",   "model",  "widget", "core",
                              "shared", "feature", "chat",   "git",   "render", "row",    "list",   "panel",
                              "util",   "net",     "config", "theme", "store",  "editor", "file",   "tool"};
const char *const kExtensions[] = {".cpp", ".h", ".md", ".json", ".ts", ".py"};

const QStringList &paths() {
    static const QStringList generated = [] {
        std::mt19937 random(56);
        std::uniform_int_distribution<int> part(0, int(std::size(kParts)) - 1);
        std::uniform_int_distribution<int> depth(0, 5);
        std::uniform_int_distribution<int> extension(0, int(std::size(kExtensions)) - 1);
        QStringList list;
        list.reserve(kPathCount);
        for (int i = 0; i < kPathCount; ++i) {
            QString path;
            for (int level = depth(random); level > 0; --level)
                path += QString::fromLatin1(kParts[part(random)]) + u'/';
            path += QString::fromLatin1(kParts[part(random)]) + u'_' + QString::fromLatin1(kParts[part(random)]) +
                    QString::number(i) + QString::fromLatin1(kExtensions[extension(random)]);
            list.append(path);
        }
        return list;
    }();
    return generated;
}

const QByteArray &pathLines() {
    static const QByteArray lines = paths().join(u'\n').toUtf8() + '\n';
    return lines;
}

void BM_MentionRankingOverFzfFilter(benchmark::State &state) {
    const QStringList &all = paths();
    const qsizetype keystroke = state.range(0);
    const QString query = kTyped.left(keystroke);
    takeTurns(
        state, [&] { return rankFileMatches(all, query); },
        [&] {
            return runProgram(QStringLiteral("fzf"), {QStringLiteral("--filter=") + query}, QString(), pathLines(), 1);
        },
        [](const std::vector<RankedFile> &ours, const Ran &fzf) -> std::string {
            if (!fzf.ok)
                return "fzf failed: " + fzf.err.toStdString();
            const QStringList matched = QString::fromUtf8(fzf.out).split(u'\n', Qt::SkipEmptyParts);
            const QSet<QString> theirs(matched.begin(), matched.end());
            for (const RankedFile &file : ours)
                if (!theirs.contains(file.path))
                    return "fzf did not match " + file.path.toStdString();
            if (qsizetype(ours.size()) != std::min<qsizetype>(kMentionFileCount, matched.size()))
                return "the box offers " + std::to_string(ours.size()) + " of " + std::to_string(matched.size());
            return {};
        });
    state.SetLabel(("@" + query).toStdString());
}
BENCHMARK(BM_MentionRankingOverFzfFilter)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
