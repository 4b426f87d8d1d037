// The cost of one streamed update of a reply that already holds many tool calls, side by side with
// one that holds few, in one run: a reply with 300 calls in 60 runs (five calls after each of 60
// sentences) and one with 3 calls in one run, each then streaming tokens into its last paragraph.
// Each update hands the view a new copy of the message, as the chat state does; the copy is made
// outside the timed part, which covers the view's update, its layout at the column's width and a
// paint of its visible end (the same long answer in both). The view must keep every earlier piece,
// so the long reply's update should cost at most twice the short one's.
// Lays out text: runs under a GUI application.

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "features/chat/ui/message/model_message.h"

namespace {

using namespace pelto;

ToolCall callOf(const char *name, Json input, qint64 offset, qint64 round) {
    ToolCall call;
    call.request = Json{
        {"toolRequest", {{"ref", QStringLiteral("c%1-%2").arg(round).arg(offset)}, {"name", name}, {"input", input}}}};
    call.output = Json{{"content", "line one\nline two\nline three"}};
    call.offset = offset;
    call.round = round;
    return call;
}

// `runs` sentences, each followed by a run of `perRun` finished calls, then an answer being written.
ChatMessage replyWith(int runs, int perRun) {
    ChatMessage reply(ChatRole::model, QString());
    for (int run = 0; run < runs; ++run) {
        reply.text +=
            QStringLiteral("Step %1: reading the next part of the code base and searching for uses.\n\n").arg(run + 1);
        for (int k = 0; k < perRun; ++k) {
            const QString path = QStringLiteral("src/module_%1/file_%2.cpp").arg(run).arg(k);
            reply.toolCalls.push_back(k % 2 == 0 ? callOf("readFile", Json{{"path", path}}, reply.text.size(), run + 1)
                                                 : callOf("grep", Json{{"pattern", path}}, reply.text.size(), run + 1));
        }
    }
    // The answer being written is long enough to fill the screen, so both replies paint the same.
    for (int line = 0; line < 40; ++line)
        reply.text +=
            QStringLiteral("The answer goes on with its point %1, a sentence long enough to wrap once or so.\n\n")
                .arg(line + 1);
    return reply;
}

void StreamedUpdate(benchmark::State &state) {
    const int runs = int(state.range(0));
    const int perRun = int(state.range(1));
    ChatMessage reply = replyWith(runs, perRun);
    ModelMessageInputs inputs;
    inputs.message = &reply;
    inputs.generating = true;
    ModelMessage view(inputs);
    constexpr int kWidth = 720;
    QImage frame(kWidth, 900, QImage::Format_ARGB32_Premultiplied);
    int height = view.heightForWidth(kWidth);
    std::vector<double> updates, laidOut, painted;
    int token = 0;
    for (auto _ : state) {
        ChatMessage next = reply;
        next.text += (++token % 40 == 0) ? QStringLiteral("\n\n") : QStringLiteral("token ");
        QElapsedTimer clock;
        clock.start();
        std::swap(reply, next);
        inputs.message = &reply;
        view.update(inputs);
        const qint64 updated = clock.nsecsElapsed();
        height = view.heightForWidth(kWidth);
        const qint64 measured = clock.nsecsElapsed();
        {
            QPainter painter(&frame);
            const QRect visible(0, std::max(0, height - 900), kWidth, 900);
            painter.translate(0, -visible.top());
            view.paint(painter, visible);
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        updates.push_back(double(updated) / 1e3);
        laidOut.push_back(double(measured - updated) / 1e3);
        painted.push_back(seconds * 1e6 - double(measured) / 1e3);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    };
    state.counters["calls"] = double(reply.toolCalls.size());
    state.counters["pieces"] = double(view.pieces().size());
    // Where the time goes: handing the view the new message, measuring it, painting its end.
    state.counters["update_us"] = median(updates);
    state.counters["layout_us"] = median(laidOut);
    state.counters["paint_us"] = median(painted);
}
BENCHMARK(StreamedUpdate)
    ->Args({1, 3})
    ->Args({60, 5})
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
