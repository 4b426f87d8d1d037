// The project search side by side with the programs people use for it, each pair taking turns in
// one benchmark on the same generated trees, every turn checking that both found the same:
// - grep against `rg` (all cores, files in the order they are found) and against `rg --sort path`
//   (one thread, path order, as the app answers): a rare literal, a literal on many lines and a
//   regular expression in a 19,000-file repository, and a literal and an expression in a
//   100,000-file one. The app's entries are compared with rg's lines after trimming, as the app
//   shows a line without its outer blanks;
// - the project file list against `git ls-files` in the large repository;
// - the walk of a folder outside a repository (20,000 files, the walk's cap) as `pelto-tools
//   files` against `fdfind`, one process each printing the same 20,000 paths.
// The fuzzy ranking of go-to-file is timed alone: fzf ranks by another measure, so the two never
// give the same list, and no ratio between them would mean anything.
// The trees come from a fixed seed, in a temporary folder, once per run.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

#include "agent/tools/grep_files.h"
#include "agent/tools/grep_stream.h"
#include "agent/tools/project_listing.h"
#include "features/files/fuzzy_query.h"
#include "features/git/git_client.h"
#include "support/paired_runs.h"

namespace {

using namespace pelto;
using namespace bench_support;

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

void mustRun(const QString &program, const QStringList &arguments, const QString &folder, QByteArray *out = nullptr) {
    const Ran ran = runProgram(program, arguments, folder);
    if (!ran.ok)
        qFatal("%s failed: %s", qPrintable(program), ran.err.constData());
    if (out)
        *out = ran.out;
}

const char *const kWords[] = {"alpha", "beta",  "gamma", "delta", "value", "return", "struct", "count",
                              "index", "token", "parse", "write", "read",  "buffer", "string", "needle0"};

// `folders` × 100 files of 10 to 30 lines of words; about one line in 80 holds "needle0".
void generateWords(const QString &root, int folders, std::mt19937 &random) {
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

// `folders` × 100 source files of 40 lines: about one in four names a QString, one in fifty calls
// parse(token, n), one in two thousand holds "rareMarker".
void generateCode(const QString &root, int folders, std::mt19937 &random) {
    std::uniform_int_distribution<int> kind(0, 99), rare(0, 1999);
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = root + QStringLiteral("/src/part%1").arg(folder);
        QDir().mkpath(path);
        for (int file = 0; file < 100; ++file) {
            QByteArray text = "// part " + QByteArray::number(folder) + '\n';
            for (int line = 1; line < 40; ++line) {
                const int k = kind(random);
                const QByteArray n = QByteArray::number(quint32(random() % 100000));
                if (rare(random) == 0)
                    text += "    check(rareMarker" + n + ");\n";
                else if (k < 26)
                    text += "    QString name" + n + " = label(" + n + ");\n";
                else if (k < 28)
                    text += "    auto v" + n + " = parse(token" + n + ", " + QByteArray::number(k + 20) + ");\n";
                else if (k < 40)
                    text += "}\n";
                else if (k < 52)
                    text += "\n";
                else
                    text += "    int count" + n + " = compute(" + n + ");\n";
            }
            writeFile(path + QStringLiteral("/file%1.cpp").arg(file), text);
        }
    }
}

void makeRepository(const QString &folder) {
    mustRun(QStringLiteral("git"), {"init", "--quiet", "-b", "main"}, folder);
    // No packing behind the benchmark's back, still writing when the folder is removed.
    mustRun(QStringLiteral("git"), {"config", "gc.auto", "0"}, folder);
    mustRun(QStringLiteral("git"), {"add", "--all"}, folder);
    mustRun(QStringLiteral("git"),
            {"-c", "user.name=Bench", "-c", "user.email=bench@example.com", "commit", "--quiet", "-m", "tree"}, folder);
}

struct Trees {
    QTemporaryDir dir;
    QString repository = dir.path() + QStringLiteral("/repository");  // 100,000 files in git
    QString code = dir.path() + QStringLiteral("/code");              // 19,000 source files in git
    QString plain = dir.path() + QStringLiteral("/plain");            // 20,000 files, no git
    QStringList paths;                                                // the large repository's files

    Trees() {
        std::mt19937 random(20261217);
        generateWords(repository, 1000, random);
        generateWords(plain, 200, random);
        generateCode(code, 190, random);
        makeRepository(repository);
        makeRepository(code);
        QByteArray pathLines;
        mustRun(QStringLiteral("git"), {"ls-files"}, repository, &pathLines);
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

// The whole search as the agent's grep runs it: git's list as it arrives, the selection, the
// workers (without the agent's cap on the number of lines, so that it finds what the peers print).
// Without `streamed`, git's whole list first and the search after it, for the share of the listing.
tools::GrepJobResult appGrep(const QString &folder, const QString &pattern, bool streamed = true) {
    tools::GrepSettings settings;
    settings.pattern = pattern;
    settings.limit = std::numeric_limits<qsizetype>::max();
    settings.confinedTo = folder.toUtf8();
    return finish(tools::grepFolder(folder, settings, tools::grepFileChoice(folder, {}, {}, std::nullopt),
                                    streamed ? tools::GitFileStream(gitStream) : tools::GitFileStream(), gitFiles,
                                    std::nullopt, kStoppableTimeLimit))
        .found;
}

struct GrepCase {
    const char *name;
    bool large;  // the 100,000-file repository, else the 19,000-file one
    const char *pattern;
};
const GrepCase kGrepCases[] = {
    {"rare literal", false, "rareMarker"},
    {"literal on many lines", false, "QString"},
    {"expression", false, "parse\\(token\\d+, 4\\d\\)"},
    {"literal, large repository", true, "needle0"},
    {"expression, large repository", true, "delta [a-z]+ needle0 \\d+$"},
};

const QString &grepFolderOf(const GrepCase &c) { return c.large ? trees().repository : trees().code; }

// An rg line "./path:7:text" as the app shows it, "path:7:text" with the text trimmed and cut.
QByteArray shownAsTheAppShowsIt(QByteArrayView line) {
    if (line.startsWith("./"))
        line = line.sliced(2);
    const qsizetype afterPath = line.indexOf(':');
    const qsizetype afterNumber = afterPath < 0 ? -1 : line.indexOf(':', afterPath + 1);
    if (afterNumber < 0)
        return line.toByteArray();
    QString text = QString::fromUtf8(line.sliced(afterNumber + 1)).trimmed();
    if (text.size() > 300)
        text = text.left(text[299].isHighSurrogate() ? 299 : 300) + QStringLiteral("…");
    return line.first(afterNumber + 1).toByteArray() + text.toUtf8();
}

// The app's entry "path:7: text" in rg's form.
QByteArray inPeerForm(const QString &entry) {
    const QByteArray bytes = entry.toUtf8();
    const qsizetype afterPath = bytes.indexOf(':');
    const qsizetype afterNumber = afterPath < 0 ? -1 : bytes.indexOf(':', afterPath + 1);
    if (afterNumber < 0 || afterNumber + 1 >= bytes.size() || bytes[afterNumber + 1] != ' ')
        return bytes;
    return bytes.first(afterNumber + 1) + bytes.sliced(afterNumber + 2);
}

// Path order, then line order: how rg's lines found in any order compare with the app's.
bool pathThenLine(const QByteArray &a, const QByteArray &b) {
    const qsizetype aPath = a.indexOf(':');
    const qsizetype bPath = b.indexOf(':');
    const QByteArrayView pathA = QByteArrayView(a).first(aPath < 0 ? a.size() : aPath);
    const QByteArrayView pathB = QByteArrayView(b).first(bPath < 0 ? b.size() : bPath);
    if (pathA != pathB)
        return pathA < pathB;
    return a.mid(aPath + 1, a.indexOf(':', aPath + 1) - aPath - 1).toLongLong() <
           b.mid(bPath + 1, b.indexOf(':', bPath + 1) - bPath - 1).toLongLong();
}

std::string grepDifference(const tools::GrepJobResult &app, const Ran &rg, bool sortedPeer, qsizetype &lines) {
    if (!rg.ok)
        return "rg failed: " + rg.err.toStdString();
    if (app.limitReachedIn)
        return "the app's search stopped at its bound in " + app.limitReachedIn->toStdString();
    QList<QByteArray> theirs;
    for (const QByteArray &line : rg.out.split('\n')) {
        if (!line.isEmpty())
            theirs.append(shownAsTheAppShowsIt(line));
    }
    if (!sortedPeer)
        std::stable_sort(theirs.begin(), theirs.end(), pathThenLine);
    lines = theirs.size();
    if (app.results.size() != theirs.size())
        return "the app found " + std::to_string(app.results.size()) + " lines, rg " + std::to_string(theirs.size());
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        const QByteArray mine = inPeerForm(app.results.text(i));
        if (mine != theirs[i])
            return "entry " + std::to_string(i) + ": app \"" + mine.toStdString() + "\", rg \"" +
                   theirs[i].toStdString() + '"';
    }
    return {};
}

// Argument 0: the case; argument 1: 1 for `rg --sort path`, 0 for rg on all cores.
void BM_GrepAppOverRipgrep(benchmark::State &state) {
    const GrepCase &grepCase = kGrepCases[state.range(0)];
    const bool sortedPeer = state.range(1) == 1;
    const QString folder = grepFolderOf(grepCase);
    const QString pattern = QString::fromLatin1(grepCase.pattern);
    QStringList rgArguments = {"-n", "--no-heading", "--", pattern, "."};
    if (sortedPeer)
        rgArguments.prepend(QStringLiteral("--sort=path"));
    qsizetype lines = 0;
    takeTurns(
        state, [&] { return appGrep(folder, pattern); },
        [&] { return runProgram(QStringLiteral("rg"), rgArguments, folder, {}, 1); },
        [&](const tools::GrepJobResult &app, const Ran &rg) { return grepDifference(app, rg, sortedPeer, lines); });
    state.SetLabel(std::string(grepCase.name) + (sortedPeer ? ", rg --sort path" : ", rg"));
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_GrepAppOverRipgrep)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

// The app alone, git's list as it arrives (argument 1 = 1) or whole first (0), for the listing's share.
void BM_GrepApp(benchmark::State &state) {
    const GrepCase &grepCase = kGrepCases[state.range(0)];
    const QString folder = grepFolderOf(grepCase);
    qsizetype lines = 0;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state)
        lines = appGrep(folder, QString::fromLatin1(grepCase.pattern), state.range(1) == 1).results.size();
    state.counters["cpu_ms"] =
        benchmark::Counter((cpuSeconds() - cpuBefore) * 1000, benchmark::Counter::kAvgIterations);
    state.counters["lines"] = double(lines);
    state.SetLabel(grepCase.name);
}
BENCHMARK(BM_GrepApp)->ArgsProduct({{1, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

QStringList sortedLines(QStringList lines) {
    lines.sort();
    return lines;
}

void BM_ListProjectFilesAppOverGitLsFiles(benchmark::State &state) {
    const QString folder = trees().repository;
    takeTurns(
        state, [&] { return finish(tools::listProjectFiles(folder, [folder] { return gitFiles(folder); })).files; },
        [&] {
            return runProgram(QStringLiteral("git"), {"ls-files", "-z", "-co", "--exclude-standard"}, folder);
        },
        [](const QStringList &app, const Ran &git) -> std::string {
            if (!git.ok)
                return "git ls-files failed";
            const QStringList theirs = QString::fromUtf8(git.out).split(QChar(0), Qt::SkipEmptyParts);
            if (sortedLines(app) != sortedLines(theirs))
                return "the lists differ: " + std::to_string(app.size()) + " and " + std::to_string(theirs.size());
            return {};
        });
}
BENCHMARK(BM_ListProjectFilesAppOverGitLsFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

// git's list as the git client reads it, without the existence check: the share of the listing
// that is git's and the client's.
void BM_ListProjectFilesGitClientAlone(benchmark::State &state) {
    const QString folder = trees().repository;
    qsizetype files = 0;
    for (auto _ : state)
        files = finish(gitFiles(folder)).value_or(QStringList()).size();
    state.counters["files"] = double(files);
}
BENCHMARK(BM_ListProjectFilesGitClientAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

QString peltoTools() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/pelto-tools"); }

void BM_WalkPeltoToolsOverFdFind(benchmark::State &state) {
    const QString folder = trees().plain;
    if (!QFile::exists(peltoTools())) {
        state.SkipWithError("pelto-tools is not built");
        return;
    }
    takeTurns(
        state,
        [&] {
            return runProgram(peltoTools(), {"files", folder}, folder);
        },
        [&] {
            return runProgram(QStringLiteral("fdfind"), {"--no-ignore", "--type", "f", "--type", "l"}, folder);
        },
        [](const Ran &app, const Ran &fd) -> std::string {
            if (!app.ok || !fd.ok)
                return "a program failed: " + app.err.toStdString() + fd.err.toStdString();
            const QStringList mine = sortedLines(QString::fromUtf8(app.out).split(u'\n', Qt::SkipEmptyParts));
            const QStringList theirs = sortedLines(QString::fromUtf8(fd.out).split(u'\n', Qt::SkipEmptyParts));
            if (mine != theirs)
                return "the lists differ: " + std::to_string(mine.size()) + " and " + std::to_string(theirs.size());
            return {};
        });
}
BENCHMARK(BM_WalkPeltoToolsOverFdFind)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

// The walk alone, in the app's process.
void BM_WalkApp(benchmark::State &state) {
    const QString folder = trees().plain;
    qsizetype files = 0;
    for (auto _ : state)
        files = tools::walkProjectFiles(folder).files.size();
    state.counters["files"] = double(files);
}
BENCHMARK(BM_WalkApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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
BENCHMARK(BM_FuzzyKeystrokesApp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
