// Streaming a long reply into a reply draft: the time per streamed chunk at the start and at the
// end of a 100,000-token reply (a chunk is one token of about four characters). Appending has to
// stay linear, so the two figures should stay close; their ratio is the measure. Each redraw also
// builds the reply's message, as the chat does; redraws are limited by time, so the run redraws
// once per 1000 chunks, about what a fast model streams in 50 ms.
#include <benchmark/benchmark.h>

#include "agent/runtime/reply_draft.h"

namespace {

using pelto::ChatMessage;
using pelto::ChatRole;
using pelto::runtime::ReplyDraft;

constexpr int kReplyChunks = 100000;
constexpr int kTimedChunks = 1000;
constexpr int kChunksPerRedraw = 1000;

void streamChunks(ReplyDraft &draft, int count, int &sinceRedraw) {
    static const QString chunk = QStringLiteral("word");
    for (int i = 0; i < count; ++i) {
        draft.addText(chunk);
        if (++sinceRedraw == kChunksPerRedraw) {
            sinceRedraw = 0;
            draft.show();
        }
    }
}

// range(0): chunks streamed before the timed ones.
void BM_ReplyDraftChunk(benchmark::State &state) {
    const ChatMessage reply(ChatRole::model, QString());
    for (auto _ : state) {
        state.PauseTiming();
        ChatMessage shown;
        ReplyDraft draft(
            reply, [] { return true; }, std::nullopt, [&](ReplyDraft &d) { shown = d.applyTo(reply); });
        draft.startRound(true);
        int sinceRedraw = 0;
        streamChunks(draft, int(state.range(0)), sinceRedraw);
        state.ResumeTiming();
        streamChunks(draft, kTimedChunks, sinceRedraw);
        benchmark::DoNotOptimize(draft.textLength());
    }
    state.counters["time_per_chunk"] = benchmark::Counter(double(state.iterations()) * kTimedChunks,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReplyDraftChunk)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(kReplyChunks - kTimedChunks)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
