// Throughput of the shared server-sent-events decoder on a recorded Messages stream.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include "agent/llm/sse_decoder.h"

namespace {

QByteArray recordedStream() {
    // Resolved from this source file's own location as compiled in, so the recording is found
    // whatever folder the benchmark runs from, as long as the source tree is still there.
    const QString path = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                         QStringLiteral("/../app/src/agent/llm/testdata/anthropic_stream.sse");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// About 1 MiB of the recorded stream, repeated.
const QByteArray &corpus() {
    static const QByteArray text = [] {
        const QByteArray one = recordedStream();
        QByteArray all;
        // Whole copies only, so the text never stops partway through a recording; it ends at 1 MiB
        // or up to one copy beyond.
        while (all.size() < 1024 * 1024)
            all += one;
        return all;
    }();
    return text;
}

void BM_SseDecoder(benchmark::State &state) {
    // Fetched before the loop, which keeps the file read and the repeating out of the timing.
    const QByteArray &text = corpus();
    const qsizetype chunk = state.range(0);
    std::vector<pelto::llm::SseEvent> events;
    std::size_t count = 0;
    for (auto _ : state) {
        pelto::llm::SseDecoder decoder;
        for (qsizetype at = 0; at < text.size(); at += chunk) {
            // The last piece is cut to what remains, since `sliced` must stay in range: 1,050,000
            // bytes in chunks of 16,384 leave 1,424 after 64 full ones.
            decoder.feed(QByteArrayView(text).sliced(at, std::min(chunk, text.size() - at)), events);
            count += events.size();
            // Clearing keeps the vector's capacity, so later chunks seldom pay for allocation.
            events.clear();
        }
        decoder.finish(events);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
// Network reads arrive as anything from a few bytes to tens of kilobytes.
BENCHMARK(BM_SseDecoder)->Arg(64)->Arg(1024)->Arg(16 * 1024);

void BM_Utf8Validation(benchmark::State &state) {
    const QByteArray &text = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(pelto::llm::isValidUtf8(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(BM_Utf8Validation);

}  // namespace
