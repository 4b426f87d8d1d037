// The code highlighter side by side with `pygmentize -f html`, on the same 24 KB Python file in one
// run. Each turn highlights the file once with each (the first to go alternates), so that both
// meet the same load on a shared machine; each side's output is checked to hold highlighted markup.
// The highlighter is measured warm, as a reply's blocks meet it (its engine loads once per app
// run); the first use, loading highlight.js into the engine, is measured on its own.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <optional>
#include <random>

#include "shared/rendering/code_highlighter.h"

namespace {

using namespace pelto;

constexpr qsizetype kFileSize = 24 * 1024;

// Python with what a reply's code holds: classes, decorated functions, strings of every quoting,
// f-strings, comments and numbers. Fixed seed.
QString pythonFile() {
    std::mt19937 random(2024);
    const QStringList names = {"value", "count", "index", "token", "buffer", "result", "total", "items"};
    auto name = [&] { return names[int(random() % names.size())]; };
    QString text = QStringLiteral("import os\nfrom typing import Optional\n\n");
    for (int unit = 0; text.size() < kFileSize; ++unit) {
        text += QStringLiteral("\n\nclass Parser%1(Base):\n    \"\"\"Reads %2 records from the stream.\"\"\"\n\n")
                    .arg(unit)
                    .arg(name());
        text += QStringLiteral("    limit: int = %1  # at most this many\n\n").arg(random() % 5000);
        for (int method = 0; method < 4; ++method) {
            text += QStringLiteral("    @property\n    def %1_%2(self, %3: Optional[int] = None) -> str:\n")
                        .arg(name())
                        .arg(method)
                        .arg(name());
            text += QStringLiteral("        %1 = [x * %2 for x in range(%3) if x %% 3 != 0]\n")
                        .arg(name())
                        .arg(random() % 100)
                        .arg(random() % 1000);
            text += QStringLiteral("        if not %1:\n            raise ValueError(f\"bad {self.%2!r}: %3\")\n")
                        .arg(name(), name())
                        .arg(random() % 10);
            text += QStringLiteral("        return '%1' + os.path.join(\"a\", r'b\\c')  # done\n\n").arg(name());
        }
    }
    return text.left(kFileSize);
}

struct File {
    QTemporaryDir folder;
    QString path;
    QString text;
    File() : path(folder.filePath(QStringLiteral("code.py"))), text(pythonFile()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) != text.toUtf8().size())
            qFatal("cannot write %s", qPrintable(path));
    }
};

const File &file() {
    static File shared;
    return shared;
}

QCoro::Task<void> highlight(CodeHighlighter &highlighter, QString code, std::optional<QString> &html,
                            QEventLoop &loop) {
    QCoro::Task<std::optional<QString>> running = highlighter.html(code, QStringLiteral("python"));
    html = co_await running;
    loop.quit();
}

std::optional<QString> highlightNow(CodeHighlighter &highlighter, const QString &code) {
    std::optional<QString> html;
    QEventLoop loop;
    QCoro::Task<void> running = highlight(highlighter, code, html, loop);
    if (!running.isReady())
        loop.exec();
    return html;
}

QByteArray pygmentize(const QString &path) {
    // Debian's own program: a version manager's shim on PATH would add its start-up to the peer's time.
    static const QString program = [] {
        const QString debian =
            QStandardPaths::findExecutable(QStringLiteral("pygmentize"), {QStringLiteral("/usr/bin")});
        return debian.isEmpty() ? QStringLiteral("pygmentize") : debian;
    }();
    QProcess process;
    process.start(program, {"-l", "python", "-f", "html", path});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

void BM_HighlightBesidePygmentize(benchmark::State &state) {
    const File &code = file();
    CodeHighlighter highlighter;
    if (!highlightNow(highlighter, code.text))
        state.SkipWithError("the highlighter gave nothing");
    double ours = 0;
    double theirs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        std::optional<QString> html;
        QByteArray pygments;
        QElapsedTimer clock;
        for (int side = 0; side < 2; ++side) {
            clock.start();
            if ((side == 0) == oursFirst) {
                html = highlightNow(highlighter, code.text);
                ours += double(clock.nsecsElapsed()) / 1e6;
            } else {
                pygments = pygmentize(code.path);
                theirs += double(clock.nsecsElapsed()) / 1e6;
            }
        }
        oursFirst = !oursFirst;
        if (!html || !html->contains(QStringLiteral("<span class=\"hljs-keyword\">def</span>")))
            state.SkipWithError("the highlighter gave no highlighted HTML");
        if (!pygments.contains("<span class=\"k\">def</span>"))
            state.SkipWithError("pygmentize gave no highlighted HTML");
    }
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["ours_ms"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["pygmentize_ms"] = benchmark::Counter(theirs, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["load1"] = load[0];
}
BENCHMARK(BM_HighlightBesidePygmentize)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

void BM_HighlightFirstUse(benchmark::State &state) {
    const File &code = file();
    for (auto _ : state) {
        CodeHighlighter highlighter;
        if (!highlightNow(highlighter, code.text))
            state.SkipWithError("the highlighter gave nothing");
    }
}
BENCHMARK(BM_HighlightFirstUse)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
