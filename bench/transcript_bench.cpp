// The transcript with long chats, in one run, each figure printed beside its target at the end:
// - a 10,000-message chat, saved through the real store, opened in the real `pelto` (the sidebar's
//   `select`) until the first frame shows its end, with reading and laying out reported apart;
// - the frames of a reply streaming into a chat of 10 and of 10,000 messages (p99 and longest);
// - the cost of a token at the start and at the end of a 100,000-token reply;
// - the resident memory of the real `pelto` with a 1,000-message chat open and idle.
// The app runs as a child with bench/support/open_chat_probe.cpp in its App library's place, on the
// display this program has (an X server when DISPLAY is set, else offscreen); the streaming figures
// paint the transcript in this process, a snapshot and a frame per token.

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "features/chat/file_conversation_store.h"
#include "features/chat/ui/transcript/transcript.h"
#include "features/chat/ui/transcript/transcript_list.h"

namespace {

using namespace pelto;

constexpr double kOpenTargetMs = 100;
constexpr double kFrameTargetMs = 16;
constexpr double kTokenRatioTarget = 2;
constexpr double kResidentTargetMB = 150;
constexpr double kPartOfATarget = -1;  // a figure that makes up part of the one above it

// The figures met along the run, printed beside their targets once every benchmark has run.
struct Figure {
    std::string name;
    double value;
    double target;
    std::string unit;
};
std::vector<Figure> &figures() {
    static std::vector<Figure> all;
    return all;
}
void report(std::string name, double value, double target, std::string unit) {
    figures().push_back({std::move(name), value, target, std::move(unit)});
}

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
        if (i % 2 == 0) {
            message.sentAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000 + qint64(i) * 600'000);
        } else {
            // What a finished reply carries: its model, the provider's counts and the context's size.
            message.model = QStringLiteral("model-large");
            message.usage = TokenUsage{2000 + qint64(i) * 250, 240, 0, 0};
            message.contextTokens = 2240 + qint64(i) * 250;
        }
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

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// A home of its own holding one chat of `messages` messages, written by the app's own store.
class SavedChat {
public:
    explicit SavedChat(int messages) {
        FileConversationStore store(home_.path() + QStringLiteral("/data/conversations"));
        QCoro::waitFor(store.load());
        QCoro::waitFor(store.save({std::make_shared<const Conversation>(chatOf(messages))}));
    }

    // Starts `pelto` with the probe, which opens the chat, stays idle `idleMs` and prints its line.
    QJsonObject open(int idleMs, QString *error) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("PELTO_DATA_DIR"), home_.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("PELTO_APP_LIBRARY"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/libopen_chat_probe.so"));
        environment.insert(QStringLiteral("PELTO_PROBE_CHAT"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PELTO_PROBE_IDLE_MS"), QString::number(idleMs));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/pelto"), {});
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished();
            *error = QStringLiteral("pelto did not end in time");
            return {};
        }
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        const QJsonObject seen = QJsonDocument::fromJson(lines.last()).object();
        if (seen.isEmpty())
            *error = QStringLiteral("no line from the probe: ") +
                     QString::fromUtf8(process.readAllStandardError().right(2000));
        else if (seen.contains(QStringLiteral("failed")))
            *error = QStringLiteral("the probe did not see ") + seen[QStringLiteral("failed")].toString();
        return seen;
    }

private:
    QTemporaryDir home_;
};

void OpenLongChatInTheApp(benchmark::State &state) {
    const SavedChat chat(10'000);
    std::vector<double> reads, layouts, firstFrames;
    for (auto _ : state) {
        QString error;
        const QJsonObject seen = chat.open(0, &error);
        if (error.isEmpty() && !seen[QStringLiteral("atEnd")].toBool())
            error = QStringLiteral("the chat did not open at its end");
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        const double frame = seen[QStringLiteral("firstFrameMs")].toDouble();
        state.SetIterationTime(frame / 1000);
        reads.push_back(seen[QStringLiteral("messagesMs")].toDouble());
        firstFrames.push_back(frame);
        layouts.push_back(frame - reads.back());
        state.counters["rows_measured"] = seen[QStringLiteral("rowsMeasured")].toDouble();
    }
    // Medians: a shared machine's load falls on single runs.
    const double read = percentile(reads, 0.5), firstFrame = percentile(firstFrames, 0.5);
    state.counters["load_ms"] = read;
    state.counters["layout_ms"] = percentile(layouts, 0.5);
    state.counters["first_frame_ms"] = firstFrame;
    report("10,000 messages: select to first frame at the end (median)", firstFrame, kOpenTargetMs, "ms");
    report("  loading: select until the messages are in the state", read, kPartOfATarget, "ms");
    report("  layout: from there to the first frame", percentile(layouts, 0.5), kPartOfATarget, "ms");
    report("10,000 messages: select to first frame (slowest run)", percentile(firstFrames, 1.0), kOpenTargetMs, "ms");
}
BENCHMARK(OpenLongChatInTheApp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(11);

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
    // A token's work: the controller's new snapshot, the view kept at the end, and the frame.
    double token(const Conversation &chat) {
        QElapsedTimer clock;
        clock.start();
        transcript->setChatState(stateOf(chat, true));
        transcript->list()->jumpTo(transcript->list()->maxExtent());
        frame();
        return double(clock.nsecsElapsed()) / 1e6;
    }
};

QString tokenAt(int token) { return token % 40 == 0 ? QStringLiteral("\n\n") : QStringLiteral("token "); }

// Tokens arriving one by one, each a new snapshot of the chat and a frame. At 50 Hz a frame has
// 20 ms before the next token; the target is a 60 Hz frame.
void Stream(benchmark::State &state) {
    const int messages = int(state.range(0));
    Conversation chat = chatOf(messages);
    chat.messages.push_back(ChatMessage(ChatRole::user, QStringLiteral("Tell me more.")));
    chat.messages.push_back(ChatMessage(ChatRole::model, QString()));
    Window window;
    window.transcript->setChatState(stateOf(chat, true));
    window.frame();
    std::vector<double> frames;
    int token = 0;
    for (auto _ : state) {
        chat.messages.back().text += tokenAt(++token);
        frames.push_back(window.token(chat));
    }
    state.counters["p99_ms"] = percentile(frames, 0.99);
    state.counters["max_ms"] = percentile(frames, 1.0);
    const std::string chatName = std::to_string(messages) + " messages";
    report("streaming into " + chatName + ": frame p99", percentile(frames, 0.99), kFrameTargetMs, "ms");
    report("streaming into " + chatName + ": longest frame", percentile(frames, 1.0), kFrameTargetMs, "ms");
}
BENCHMARK(Stream)->Arg(10)->Arg(10'000)->Iterations(500)->Unit(benchmark::kMicrosecond);

// The cost of a token over the reply's first 1,000 tokens and over its last 1,000 of 100,000, in
// one window. The 98,000 tokens between come in one snapshot, untimed.
void TokenAtTheEndOfALongReply(benchmark::State &state) {
    constexpr int kMeasured = 1000, kReply = 100'000;
    Conversation chat = chatOf(10);
    chat.messages.push_back(ChatMessage(ChatRole::model, QString()));
    Window window;
    window.transcript->setChatState(stateOf(chat, true));
    window.frame();
    std::vector<double> start, end;
    for (auto _ : state) {
        int token = 0;
        QString &text = chat.messages.back().text;
        text.clear();
        while (token < kMeasured) {
            text += tokenAt(++token);
            start.push_back(window.token(chat));
        }
        state.PauseTiming();
        while (token < kReply - kMeasured)
            text += tokenAt(++token);
        window.token(chat);
        state.ResumeTiming();
        while (token < kReply) {
            text += tokenAt(++token);
            end.push_back(window.token(chat));
        }
    }
    const auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    state.counters["start_us"] = mean(start) * 1000;
    state.counters["end_us"] = mean(end) * 1000;
    state.counters["ratio"] = mean(end) / mean(start);
    report("100,000-token reply: token at the end / at the start", mean(end) / mean(start), kTokenRatioTarget, "x");
}
BENCHMARK(TokenAtTheEndOfALongReply)->Iterations(1)->Unit(benchmark::kMillisecond);

void IdleWithAThousandMessagesInTheApp(benchmark::State &state) {
    const SavedChat chat(1000);
    double resident = 0;
    for (auto _ : state) {
        QString error;
        const QJsonObject seen = chat.open(3000, &error);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        resident = std::max(resident, seen[QStringLiteral("residentMB")].toDouble());
    }
    state.counters["resident_MB"] = resident;
    report("1,000 messages open and idle: resident memory", resident, kResidentTargetMB, "MB");
}
BENCHMARK(IdleWithAThousandMessagesInTheApp)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // Text is laid out here too: a GUI application, on the X server when there is one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-60s %10s %10s  %s\n", "figure", "measured", "target", "");
    for (const Figure &figure : figures()) {
        if (figure.target == kPartOfATarget)
            std::printf("%-60s %8.1f %-2s\n", figure.name.c_str(), figure.value, figure.unit.c_str());
        else
            std::printf("%-60s %8.1f %-2s %7.1f %-2s  %s\n", figure.name.c_str(), figure.value, figure.unit.c_str(),
                        figure.target, figure.unit.c_str(), figure.value <= figure.target ? "met" : "MISSED");
    }
    return 0;
}
