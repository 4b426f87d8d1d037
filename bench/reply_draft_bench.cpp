// Streaming a long reply into a reply draft. The first benchmark gives the time per streamed chunk
// at the start and at the end of a 100,000-token reply (a chunk is one token of about four
// characters); appending has to stay linear, so the two figures should stay close, and their ratio
// is the measure. While the reply streams, the chat is redrawn once per 1000 chunks, each redraw
// building the reply's message as the chat does, so the text is shared with a shown message when
// the timed chunks arrive, as it is in the app.
//
// The second gives the cost of one such redraw early and late in the reply: building the message
// copies the text, so it grows with the reply; the draft keeps it to one per 50 ms.
#include <benchmark/benchmark.h>

#include "agent/runtime/reply_draft.h"

namespace {

using pelto::ChatMessage;
using pelto::ChatRole;
using pelto::runtime::ReplyDraft;

constexpr int kReplyChunks = 100000;
constexpr int kTimedChunks = 1000;
constexpr int kChunksPerRedraw = 1000;

const QString &chunk() {
    static const QString text = QStringLiteral("word");
    return text;
}

struct StreamingReply {
    ChatMessage reply{ChatRole::model, QString()};
    ChatMessage shown;
    ReplyDraft draft{reply, [] { return true; }, std::nullopt, [this](ReplyDraft &d) { shown = d.applyTo(reply); }};

    // Streams `count` chunks, redrawing after every kChunksPerRedraw of them.
    explicit StreamingReply(int count) {
        draft.startRound(true);
        for (int i = 1; i <= count; ++i) {
            draft.addText(chunk());
            if (i % kChunksPerRedraw == 0)
                draft.show();
        }
    }
};

// range(0): chunks streamed before the timed ones.
void BM_ReplyDraftChunk(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto reply = std::make_unique<StreamingReply>(int(state.range(0)));
        state.ResumeTiming();
        for (int i = 0; i < kTimedChunks; ++i)
            reply->draft.addText(chunk());
        state.PauseTiming();
        reply.reset();
        state.ResumeTiming();
    }
    state.counters["time_per_chunk"] = benchmark::Counter(double(state.iterations()) * kTimedChunks,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// range(0): chunks streamed before the redraw.
void BM_ReplyDraftRedraw(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto reply = std::make_unique<StreamingReply>(int(state.range(0)));
        reply->draft.addText(chunk());
        state.ResumeTiming();
        reply->draft.show();
        state.PauseTiming();
        reply.reset();
        state.ResumeTiming();
    }
}

// The setup streams up to 100,000 chunks per iteration, so a fixed number of iterations keeps the
// run short.
BENCHMARK(BM_ReplyDraftChunk)
    ->ArgName("before")
    ->Arg(0)
    ->Arg(kReplyChunks - kTimedChunks)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplyDraftRedraw)
    ->ArgName("before")
    ->Arg(kChunksPerRedraw)
    ->Arg(kReplyChunks)
    ->Iterations(40)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
