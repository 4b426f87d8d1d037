// The transcript with long chats, in one run: opening a 10,000-message chat read from the real store
// until the first frame shows its end (reading and laying out reported apart); the frames of a reply
// streaming into a chat of 10 and of 10,000 messages (p99 and longest); the cost of a token at the
// start and at the end of a 100,000-token reply; and the resident memory with a 1,000-message chat
// open and idle. The list paints into an offscreen window, as under a compositor without a screen.
// Lays out text: runs under a GUI application.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "features/chat/file_conversation_store.h"
#include "features/chat/ui/transcript/transcript.h"

namespace {

using namespace pelto;

QString prose(int seed, int words) {
    static const QStringList vocabulary = {"deploy", "cache",  "función", "pointer", "テスト", "rollback",
                                           "thread", "ledger", "数据库",  "window",  "symbol", "queue"};
    QString text;
    for (int w = 0; w < words; ++w)
        text += vocabulary[(seed * 11 + w * 5) % vocabulary.size()] + (w % 40 == 39 ? QStringLiteral("\n\n") : " ");
    return text;
}

Conversation chatOf(int messages) {
    Conversation chat;
    chat.id = QStringLiteral("1");
    chat.title = QStringLiteral("Long chat");
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000);
    for (int i = 0; i < messages; ++i) {
        ChatMessage message(i % 2 == 0 ? ChatRole::user : ChatRole::model, prose(i, i % 2 == 0 ? 30 : 160));
        if (i % 2 == 0)
            message.sentAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + qint64(i) * 600'000);
        chat.messages.push_back(std::move(message));
    }
    return chat;
}

ChatState stateOf(const Conversation &chat, bool generating) {
    ChatState state;
    state.conversations.push_back(std::make_shared<const Conversation>(chat));
    state.selectedId = chat.id;
    if (generating)
        state.generatingIds = state.generatingIds.with(chat.id);
    return state;
}

struct Window {
    std::unique_ptr<Transcript> transcript = std::make_unique<Transcript>(nullptr, TranscriptActions{});
    Window() {
        transcript->resize(1200, 900);
        transcript->show();
        QApplication::processEvents();
    }
    // One frame, painted now.
    void frame() {
        transcript->list()->repaint();
        QApplication::processEvents();
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void OpenLongChat(benchmark::State &state) {
    QTemporaryDir dir;
    {
        FileConversationStore store(dir.path());
        QCoro::waitFor(store.load());
        QCoro::waitFor(store.save({std::make_shared<const Conversation>(chatOf(10'000))}));
    }
    double loading = 0, layout = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FileConversationStore store(dir.path());
        const std::vector<ConversationPtr> chats = QCoro::waitFor(store.load());
        const ConversationPtr chat = QCoro::waitFor(store.loadMessages(chats.front()));
        const double loaded = double(clock.nsecsElapsed()) / 1e6;
        Window window;
        clock.restart();
        window.transcript->setChatState(stateOf(*chat, false));
        window.frame();
        const double laidOut = double(clock.nsecsElapsed()) / 1e6;
        if (window.transcript->list()->offset() != window.transcript->list()->maxExtent())
            state.SkipWithError("the chat did not open at its end");
        state.SetIterationTime((loaded + laidOut) / 1000);
        loading += loaded;
        layout += laidOut;
        state.counters["rows_measured"] = double(window.transcript->list()->measuredCount());
    }
    state.counters["load_ms"] = loading / double(state.iterations());
    state.counters["layout_ms"] = layout / double(state.iterations());
}
BENCHMARK(OpenLongChat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Tokens arriving one by one, each a new snapshot of the chat and a frame.
void Stream(benchmark::State &state) {
    Conversation chat = chatOf(int(state.range(0)));
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Tell me more.")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QString()));
    Window window;
    window.transcript->setChatState(stateOf(chat, true));
    window.frame();
    std::vector<double> frames;
    QString text;
    int token = 0;
    for (auto _ : state) {
        text += (++token % 40 == 0) ? QStringLiteral("\n\n") : QStringLiteral("token ");
        chat.messages.back().text = text;
        QElapsedTimer clock;
        clock.start();
        window.transcript->setChatState(stateOf(chat, true));
        window.transcript->list()->jumpTo(window.transcript->list()->maxExtent());
        window.frame();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = percentile(frames, 1.0);
}
BENCHMARK(Stream)->Arg(10)->Arg(10'000)->Iterations(500)->Unit(benchmark::kMicrosecond);

// The cost of a token near the start of a reply and after 99,000 tokens of it.
void TokenAlongALongReply(benchmark::State &state) {
    const int before = int(state.range(0));
    Conversation chat = chatOf(10);
    QString text;
    for (int token = 0; token < before; ++token)
        text += (token % 40 == 39) ? QStringLiteral("\n\n") : QStringLiteral("token ");
    chat.messages.push_back(ChatMessage(ChatRole::model, text));
    Window window;
    window.transcript->setChatState(stateOf(chat, true));
    window.frame();
    int token = before;
    for (auto _ : state) {
        text += (++token % 40 == 0) ? QStringLiteral("\n\n") : QStringLiteral("token ");
        chat.messages.back().text = text;
        window.transcript->setChatState(stateOf(chat, true));
        window.transcript->list()->jumpTo(window.transcript->list()->maxExtent());
        window.frame();
    }
}
BENCHMARK(TokenAlongALongReply)->Arg(0)->Arg(99'000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

void IdleWithAThousandMessages(benchmark::State &state) {
    Window window;
    window.transcript->setChatState(stateOf(chatOf(1000), false));
    for (auto _ : state) {
        window.frame();
        QApplication::processEvents();
    }
    state.counters["resident_MB"] = double(residentKilobytes()) / 1024;
}
BENCHMARK(IdleWithAThousandMessages)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
