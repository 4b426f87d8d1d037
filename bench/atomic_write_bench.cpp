// Cost of one durable atomic write (temporary file, flush to disk, rename, folder sync) by size.
#include "shared/core/atomic_write.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_WriteBytesAtomicallySync(benchmark::State &state) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("conversation.jsonl"));
    const QByteArray content(static_cast<qsizetype>(state.range(0)), 'x');
    for (auto _ : state)
        pelto::writeBytesAtomicallySync(target, content);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteBytesAtomicallySync)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
