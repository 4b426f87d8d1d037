// The project search side by side with the programs people use for it, each on the same generated
// trees in one run: grep over a 100,000-file repository against `rg` and `git grep`; the project
// file list against `git ls-files`; the walk of a folder outside a repository (20,000 files, the
// walk's cap) against `fdfind`; and the fuzzy ranking of 100,000 paths, keystroke by keystroke,
// against `fzf --filter`. The trees come from a fixed seed, in a temporary folder, once per run.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

#include "agent/tools/grep_files.h"
#include "agent/tools/grep_stream.h"
#include "agent/tools/project_listing.h"
#include "features/files/fuzzy_query.h"
#include "features/git/git_client.h"
#include "support/cpu_time.h"

namespace {

using namespace pelto;
using bench_support::cpuSeconds;

const char *const kWords[] = {"alpha", "beta",  "gamma", "delta", "value", "return", "struct", "count",
                              "index", "token", "parse", "write", "read",  "buffer", "string", "needle0"};

void run(const QString &program, const QStringList &arguments, const QString &folder, QByteArray *out = nullptr,
         const QByteArray &input = {}) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A peer given no input gets an empty one at once: rg reads its standard input when it is not
    // a terminal and no path is given.
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    const QByteArray output = process.readAllStandardOutput();
    if (out)
        *out = output;
}

void countCpu(benchmark::State &state, double before) {
    state.counters["cpu_ms"] = benchmark::Counter((cpuSeconds() - before) * 1000, benchmark::Counter::kAvgIterations);
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// `folders` × 100 files of 10 to 30 lines of words; about one line in 500 holds "needle0".
void generateTree(const QString &root, int folders, std::mt19937 &random) {
    std::uniform_int_distribution<int> word(0, 14), lines(10, 30), rare(0, 499);
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = root + QStringLiteral("/src/module%1").arg(folder);
        QDir().mkpath(path);
        for (int file = 0; file < 100; ++file) {
            QByteArray text;
            const int count = lines(random);
            for (int line = 0; line < count; ++line) {
                for (int w = 0; w < 6; ++w)
                    text += QByteArray(kWords[rare(random) == 0 ? 15 : word(random)]) + ' ';
                text += QByteArray::number(quint32(random())) + '\n';
            }
            writeFile(path + QStringLiteral("/file%1.txt").arg(file), text);
        }
    }
}

struct Trees {
    QTemporaryDir dir;
    QString repository = dir.path() + QStringLiteral("/repository");  // 100,000 files in git
    QString plain = dir.path() + QStringLiteral("/plain");            // 20,000 files, no git
    QStringList paths;                                                // the repository's files
    QByteArray pathLines;

    Trees() {
        std::mt19937 random(20261217);
        generateTree(repository, 1000, random);
        generateTree(plain, 200, random);
        run(QStringLiteral("git"), {"init", "--quiet", "-b", "main"}, repository);
        // No packing behind the benchmark's back, still writing when the folder is removed.
        run(QStringLiteral("git"), {"config", "gc.auto", "0"}, repository);
        run(QStringLiteral("git"), {"add", "--all"}, repository);
        run(QStringLiteral("git"),
            {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "--quiet", "-m", "tree"},
            repository);
        run(QStringLiteral("git"), {"ls-files"}, repository, &pathLines);
        paths = QString::fromUtf8(pathLines).split(u'\n', Qt::SkipEmptyParts);
    }
};

Trees &trees() {
    static Trees generated;
    return generated;
}

template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> &running, std::optional<T> &result, QEventLoop &done) {
    result.emplace(co_await running);
    done.quit();
}

template <typename T>
T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> value;
    QCoro::Task<void> driving = drive(task, value, loop);
    if (!driving.isReady())
        loop.exec();
    return std::move(*value);
}

QCoro::Task<std::optional<QStringList>> gitFiles(QString folder) {
    static const GitClient git;
    QCoro::Task<std::optional<QStringList>> listing = git.listFiles(folder);
    co_return co_await listing;
}

QCoro::Task<bool> gitStream(QString folder, tools::GitListSink sink) {
    static const GitClient git;
    QCoro::Task<bool> listing = git.streamFiles(folder, std::move(sink));
    co_return co_await listing;
}

QCoro::Task<std::optional<QStringList>> noGitList() { co_return std::nullopt; }

// The whole search as the agent's grep runs it: git's list as it arrives, the selection, the
// parallel workers (without the agent's cap on the number of lines, so that it finds what the
// peers print).
// Without `streamed`, git's whole list first and the search after it, for the share of the listing.
qsizetype appGrep(const QString &folder, const QString &pattern, bool streamed = true) {
    tools::GrepSettings settings;
    settings.pattern = pattern;
    settings.limit = std::numeric_limits<qsizetype>::max();
    settings.confinedTo = folder.toUtf8();
    return finish(tools::grepFolder(folder, settings, tools::grepFileChoice(folder, {}, {}, std::nullopt),
                                    streamed ? tools::GitFileStream(gitStream) : tools::GitFileStream(), gitFiles,
                                    std::nullopt, kStoppableTimeLimit))
        .found.results.size();
}

const QStringList kPatterns = {QStringLiteral("needle0"), QStringLiteral("delta [a-z]+ needle0 \\d+$")};

// Argument 1: 1 for git's list as it arrives, 0 for git's whole list first and the search after it.
void BM_GrepApp(benchmark::State &state) {
    const QString pattern = kPatterns[int(state.range(0))];
    const QString folder = trees().repository;
    qsizetype lines = 0;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state)
        lines = appGrep(folder, pattern, state.range(1) == 1);
    countCpu(state, cpuBefore);
    state.counters["lines"] = double(lines);
}
void BM_GrepRipgrep(benchmark::State &state) {
    const QString pattern = kPatterns[int(state.range(0))];
    const QString folder = trees().repository;
    QByteArray out;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state)
        run(QStringLiteral("rg"), {"-n", "--no-heading", "--", pattern, "."}, folder, &out);
    countCpu(state, cpuBefore);
    state.counters["lines"] = double(out.count('\n'));
}
void BM_GrepGitGrep(benchmark::State &state) {
    const QString pattern = kPatterns[int(state.range(0))];
    const QString folder = trees().repository;
    QByteArray out;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state)
        run(QStringLiteral("git"), {"grep", "-n", "-P", "--", pattern}, folder, &out);
    countCpu(state, cpuBefore);
    state.counters["lines"] = double(out.count('\n'));
}
// The app and its peer taking turns within each iteration, so that a change in the machine's load
// falls on both alike: the ratios of their clock and processor times.
template <typename App, typename Peer>
void takeTurns(benchmark::State &state, const App &app, const Peer &peer) {
    using Clock = std::chrono::steady_clock;
    double seconds[2] = {0, 0}, cpu[2] = {0, 0};
    const auto timed = [&](int side, const auto &work) {
        const double cpuBefore = cpuSeconds();
        const Clock::time_point start = Clock::now();
        work();
        seconds[side] += std::chrono::duration<double>(Clock::now() - start).count();
        cpu[side] += cpuSeconds() - cpuBefore;
    };
    for (auto _ : state) {
        timed(0, app);
        timed(1, peer);
    }
    state.counters["time_ratio"] = seconds[0] / seconds[1];
    state.counters["cpu_ratio"] = cpu[0] / cpu[1];
}

void BM_GrepAppOverRipgrep(benchmark::State &state) {
    const QString pattern = kPatterns[int(state.range(0))];
    const QString folder = trees().repository;
    QByteArray out;
    takeTurns(
        state, [&] { appGrep(folder, pattern); },
        [&] {
            run(QStringLiteral("rg"), {"-n", "--no-heading", "--", pattern, "."}, folder, &out);
        });
}
BENCHMARK(BM_GrepAppOverRipgrep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
BENCHMARK(BM_GrepApp)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK(BM_GrepRipgrep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GrepGitGrep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_ListProjectFilesApp(benchmark::State &state) {
    const QString folder = trees().repository;
    qsizetype files = 0;
    for (auto _ : state)
        files = finish(tools::listProjectFiles(folder, [folder] { return gitFiles(folder); })).size();
    state.counters["files"] = double(files);
}
void BM_ListProjectFilesGitLsFiles(benchmark::State &state) {
    const QString folder = trees().repository;
    QByteArray out;
    for (auto _ : state)
        run(QStringLiteral("git"), {"ls-files", "-z", "-co", "--exclude-standard"}, folder, &out);
    state.counters["files"] = double(out.count('\0'));
}
// git's list as the git client reads it, without the existence check: the share of the listing
// that is git's and the client's.
void BM_ListProjectFilesGitClientAlone(benchmark::State &state) {
    const QString folder = trees().repository;
    qsizetype files = 0;
    for (auto _ : state)
        files = finish(gitFiles(folder)).value_or(QStringList()).size();
    state.counters["files"] = double(files);
}
// The listing and `git ls-files` taking turns, as the grep pair above.
void BM_ListProjectFilesAppOverGitLsFiles(benchmark::State &state) {
    const QString folder = trees().repository;
    QByteArray out;
    takeTurns(
        state, [&] { finish(tools::listProjectFiles(folder, [folder] { return gitFiles(folder); })); },
        [&] {
            run(QStringLiteral("git"), {"ls-files", "-z", "-co", "--exclude-standard"}, folder, &out);
        });
}
BENCHMARK(BM_ListProjectFilesAppOverGitLsFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);
BENCHMARK(BM_ListProjectFilesGitClientAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ListProjectFilesApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ListProjectFilesGitLsFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_WalkApp(benchmark::State &state) {
    const QString folder = trees().plain;
    qsizetype files = 0;
    for (auto _ : state)
        files = finish(tools::listProjectFiles(folder, [] { return noGitList(); })).size();
    state.counters["files"] = double(files);
}
void BM_WalkFdFind(benchmark::State &state) {
    const QString folder = trees().plain;
    QByteArray out;
    for (auto _ : state)
        run(QStringLiteral("fdfind"), {"--no-ignore", "--type", "f", "--type", "l"}, folder, &out);
    state.counters["files"] = double(out.count('\n'));
}
BENCHMARK(BM_WalkApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WalkFdFind)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// What a user types into go-to-file, one keystroke after another.
const QString kTyped = QStringLiteral("mod42file7");

void BM_FuzzyKeystrokesApp(benchmark::State &state) {
    const QStringList &paths = trees().paths;
    size_t shown = 0;
    for (auto _ : state) {
        for (qsizetype typed = 1; typed <= kTyped.size(); ++typed)
            shown = files::FuzzyQuery(kTyped.left(typed)).best(paths).size();
    }
    state.counters["keystrokes"] = benchmark::Counter(double(kTyped.size()), benchmark::Counter::kIsIterationInvariant);
    state.counters["shown"] = double(shown);
}
void BM_FuzzyKeystrokesFzf(benchmark::State &state) {
    const QByteArray &input = trees().pathLines;
    const QString folder = trees().repository;
    QByteArray out;
    for (auto _ : state) {
        for (qsizetype typed = 1; typed <= kTyped.size(); ++typed)
            run(QStringLiteral("fzf"), {"--filter", kTyped.left(typed)}, folder, &out, input);
    }
    state.counters["keystrokes"] = benchmark::Counter(double(kTyped.size()), benchmark::Counter::kIsIterationInvariant);
}
BENCHMARK(BM_FuzzyKeystrokesApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FuzzyKeystrokesFzf)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
