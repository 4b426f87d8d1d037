// The restore points of a chat of 2,000 messages whose replies read and changed files over six tool
// rounds (each change with the file's whole text before it and its diff), found and listed as the
// history panel does: the points alone, and the points with the panel's list laid out and painted
// for its first screen (the rows on it make their snapshots). The listing must stay within 50 ms.
// Lays out text: runs under a GUI application.

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "features/chat/restore_point.h"
#include "features/chat/ui/history/history_list.h"

namespace {

using namespace pelto;

QString fileText(int seed, int lines) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    int value%1 = compute(%2, \"row\");\n").arg(i).arg(seed + i);
    return text;
}

ToolCall readCall(const QString &path, qint64 round, int seed) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"name", "readFile"}, {"ref", "r"}, {"input", {{"path", path}}}}}};
    call.round = round;
    call.output = Json{{"path", path}, {"content", fileText(seed, 120)}};
    return call;
}

ToolCall changeCall(const QString &path, qint64 round, int seed) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"name", "editFile"}, {"ref", "e"}, {"input", {{"path", path}}}}}};
    call.round = round;
    call.output = Json{{"path", path}, {"linesAdded", 3}, {"linesRemoved", 2}};
    call.diff = QStringLiteral("--- a\n+++ b\n@@ -10,4 +10,5 @@\n keep\n-old %1\n-old\n+new %1\n+new\n+more\n keep\n")
                    .arg(seed);
    call.snapshot = FileSnapshot{path, fileText(seed, 240)};
    return call;
}

MessageList chatOf(int messages) {
    MessageList list;
    for (int i = 0; i < messages / 2; ++i) {
        list.push_back(ChatMessage(ChatRole::user, QStringLiteral("Step %1: tidy the module").arg(i)));
        ChatMessage reply(ChatRole::model, QStringLiteral("Done with step %1.").arg(i));
        const QString folder = QStringLiteral("/work/project/src/module%1/").arg(i % 40);
        reply.toolCalls = {
            readCall(folder + QStringLiteral("a.cpp"), 0, i), changeCall(folder + QStringLiteral("a.cpp"), 1, i),
            readCall(folder + QStringLiteral("b.cpp"), 2, i), changeCall(folder + QStringLiteral("b.cpp"), 3, i),
            changeCall(folder + QStringLiteral("c.cpp"), 5, i)};
        ToolCall agent = readCall(folder + QStringLiteral("d.cpp"), 4, i);
        agent.subagentChanges = {changeCall(folder + QStringLiteral("d.cpp"), 4, i)};
        reply.toolCalls.push_back(agent);
        list.push_back(std::move(reply));
    }
    return list;
}

void FindRestorePoints(benchmark::State &state) {
    const MessageList messages = chatOf(2000);
    std::size_t points = 0;
    for (auto _ : state) {
        const std::vector<RestorePoint> found = RestorePoint::inMessages(messages);
        points = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(FindRestorePoints)->Unit(benchmark::kMillisecond);

// What opening the panel on the chat costs: the points, then the list's first frame, in a list
// already on screen; with 1, the frame shows the oldest points, whose snapshots walk the whole chat.
void ListRestorePoints(benchmark::State &state) {
    const MessageList messages = chatOf(2000);
    FilesRestored counter;
    HistoryList list(&counter);
    list.resize(380, 900);
    list.show();
    QApplication::processEvents();
    double most = 0;
    for (auto _ : state) {
        list.setPoints({}, {}, false, std::nullopt);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        list.setPoints(RestorePoint::inMessages(messages), messages, false, QStringLiteral("/work/project"));
        if (state.range(0) == 1)
            list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        const int before = list.snapshotsMade();
        list.viewport()->repaint();
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        most = std::max(most, elapsed);
        state.SetIterationTime(elapsed / 1000);
        state.counters["rows_with_snapshots"] = double(list.snapshotsMade() - before);
        // The disk checks the frame started answer on their own; they are not part of the listing.
        QApplication::processEvents();
    }
    state.counters["max_ms"] = most;
    state.counters["limit_ms"] = 50;
}
BENCHMARK(ListRestorePoints)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
