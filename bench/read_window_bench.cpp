// A 2,000-line window from the middle of a 100 MB log, as readFile shows it, beside
// `sed -n 'a,bp'` printing the same lines of the same file in the same run (a process started and
// read to its end each time, so its figures include starting sed). Both read the whole file: the
// window needs the line count and checks every byte. The peak resident memory of this program and
// of the largest sed run are reported, to show the window never holds the file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "agent/tools/file_window.h"

namespace {

constexpr qint64 logBytes = 100 * 1000 * 1000;
constexpr qint64 windowStart = 1300000;
constexpr qint64 windowLines = 2000;

// Short lines, so that 2,000 of them fit in the text a window may return. Written in pieces so the benchmark's own peak
// memory stays that of the reader.
const QString &logPath() {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("app.log"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file));
        qint64 written = 0;
        for (qint64 line = 1; written < logBytes; ++line) {
            QByteArray piece;
            for (int i = 0; i < 1000; ++i, ++line)
                piece += QByteArrayLiteral("12:00:00.001 INFO req ") + QByteArray::number(line) +
                         QByteArrayLiteral(" 12 ms ok\n");
            written += out.write(piece);
        }
        return file;
    }();
    return path;
}

double peakMegabytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

void BM_ReadFileWindow(benchmark::State &state) {
    const QString &path = logPath();
    for (auto _ : state) {
        const Json result = pelto::tools::textWindowResult(path, {windowStart, windowLines});
        benchmark::DoNotOptimize(result);
        if (result["endLine"] != windowStart + windowLines - 1)
            state.SkipWithError("the window is not the one asked for");
    }
    state.SetBytesProcessed(state.iterations() * logBytes);
    state.counters["peakMB"] = peakMegabytes(RUSAGE_SELF);
}
BENCHMARK(BM_ReadFileWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SedWindow(benchmark::State &state) {
    const QString &path = logPath();
    const QString range = QStringLiteral("%1,%2p").arg(windowStart).arg(windowStart + windowLines - 1);
    for (auto _ : state) {
        QProcess sed;
        sed.start(QStringLiteral("sed"), {QStringLiteral("-n"), range, path});
        sed.waitForFinished(-1);
        const QByteArray output = sed.readAllStandardOutput();
        benchmark::DoNotOptimize(output);
        if (output.count('\n') != windowLines)
            state.SkipWithError("sed printed another number of lines");
    }
    state.SetBytesProcessed(state.iterations() * logBytes);
    state.counters["peakMB"] = peakMegabytes(RUSAGE_CHILDREN);
}
BENCHMARK(BM_SedWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
