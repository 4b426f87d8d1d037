// The conversation store against the programs a user would compare it with, in one run and taking
// turns: reading a long chat file into records against python3's json.loads of the same lines, and
// searching 2,000 chats (about 34 MB), inside the app and as a whole `pelto-tools chat-search`,
// against `rg -i -F -c` over the same folder. Each turn checks that both sides found the same
// before their times count. Also: a repeated search served from the text cache, listing the 2,000
// chats from the index, and a whole `pelto-tools chats` over them.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <set>

#include "features/chat/chat_file_names.h"
#include "features/chat/file_conversation_store.h"
#include "shared/core/json.h"
#include "support/cpu_time.h"

namespace {

using namespace pelto;
using bench_support::cpuSeconds;

constexpr int longChatMessages = 10'000;
constexpr int listedChats = 2'000;
const QString query = QStringLiteral("kestrel MIGRATION");

// Varied words, some outside Latin script, so that neither side gets an all-ASCII shortcut.
QString prose(int seed, int words) {
    static const QStringList vocabulary = {"deploy", "cache",  "función", "pointer", "テスト", "rollback",
                                           "thread", "ledger", "数据库",  "window",  "symbol", "queue"};
    QString text;
    for (int w = 0; w < words; ++w)
        text += vocabulary[(seed * 11 + w * 5) % vocabulary.size()] + (w % 12 == 11 ? ". " : " ");
    return text;
}

ChatMessage reply(int seed, int words) {
    ChatMessage message(ChatRole::model, prose(seed, words));
    for (int k = 0; k < 2; ++k) {
        ToolCall call;
        const std::string path = "src/part_" + std::to_string(seed % 89) + "/unit_" + std::to_string(seed + k) + ".cc";
        call.request = Json{{"toolRequest",
                             {{"ref", "call_" + std::to_string(seed * 2 + k)},
                              {"name", "readFile"},
                              {"input", {{"path", path}, {"limit", 200}}}}}};
        call.offset = message.text.size();
        call.round = k + 1;
        call.output = Json{{"path", path}, {"content", prose(seed + k, words)}};
        message.toolCalls.push_back(std::move(call));
    }
    return message;
}

Conversation chatOf(const QString &id, int messages, int words) {
    Conversation chat;
    chat.id = id;
    chat.title = QStringLiteral("Chat ") + id;
    chat.updatedAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000);
    for (int i = 0; i < messages; ++i)
        chat.messages.push_back(i % 2 == 0 ? ChatMessage(ChatRole::user, prose(i, 40)) : reply(i, words));
    return chat;
}

template <typename T>
T finish(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

void save(const QString &folder, std::vector<ConversationPtr> chats) {
    FileConversationStore store(folder);
    finish(store.load());
    QCoro::waitFor(store.save(std::move(chats)));
}

qint64 folderBytes(const QString &folder) {
    qint64 bytes = 0;
    for (const QString &name : QDir(folder).entryList({"*.json"}, QDir::Files))
        bytes += QFileInfo(folder + u'/' + name).size();
    return bytes;
}

QTemporaryDir &fixtureFolder() {
    static QTemporaryDir dir;
    return dir;
}

// Each store is made the first time a benchmark needs it, so that running one benchmark alone
// doesn't wait for the other's.
struct LongChat {
    QString folder = fixtureFolder().path() + "/long";
    qint64 bytes = 0;
    LongChat() {
        save(folder, {std::make_shared<const Conversation>(chatOf("1", longChatMessages, 170))});
        bytes = QFileInfo(chatFilePath(folder, "1")).size();
    }
};

const LongChat &longChat() {
    static const LongChat made;
    return made;
}

struct ManyChats {
    QString folder = fixtureFolder().path() + "/many";
    qint64 bytes = 0;
    ManyChats() {
        std::vector<ConversationPtr> chats;
        for (int i = 0; i < listedChats; ++i) {
            Conversation chat = chatOf(QString::number(1000 + i), 8, 150);
            // One chat in a hundred holds the words searched for, in a user's message.
            if (i % 100 == 7)
                chat.messages[4].text += QStringLiteral(" the Kestrel migration ");
            chats.push_back(std::make_shared<const Conversation>(std::move(chat)));
        }
        save(folder, std::move(chats));
        bytes = folderBytes(folder);
    }
};

const ManyChats &manyChats() {
    static const ManyChats made;
    return made;
}

QString peltoTools() { return QCoreApplication::applicationDirPath() + "/../bin/pelto-tools"; }

// What one side found, how long it took on the clock and how much processor time it used.
struct Turn {
    double seconds = 0;
    double cpu = -1;  // below zero: measured around the turn
    std::string found;
};

template <typename Side>
Turn measured(const Side &side) {
    const double before = cpuSeconds();
    Turn turn = side();
    if (turn.cpu < 0)
        turn.cpu = cpuSeconds() - before;
    return turn;
}

// The app and its peer take turns within each iteration, so that a change in the machine's load
// falls on both alike. The iteration's time is the app's; the counters give both sides' average
// times and the ratios of their totals, on the clock and in processor time.
template <typename App, typename Peer>
void takeTurns(benchmark::State &state, const App &app, const Peer &peer) {
    double seconds[2] = {0, 0}, cpu[2] = {0, 0};
    for (auto _ : state) {
        const Turn ours = measured(app);
        const Turn theirs = measured(peer);
        if (ours.found != theirs.found) {
            state.SkipWithError(("the two sides differ: " + ours.found + " against " + theirs.found).c_str());
            return;
        }
        state.SetIterationTime(ours.seconds);
        seconds[0] += ours.seconds;
        seconds[1] += theirs.seconds;
        cpu[0] += ours.cpu;
        cpu[1] += theirs.cpu;
    }
    const double turns = double(state.iterations());
    state.counters["app_ms"] = seconds[0] * 1000 / turns;
    state.counters["peer_ms"] = seconds[1] * 1000 / turns;
    state.counters["ratio"] = seconds[0] / seconds[1];
    state.counters["cpu_ratio"] = cpu[0] / cpu[1];
}

QByteArray output(const QString &program, const QStringList &arguments, double *seconds = nullptr) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    if (seconds)
        *seconds = double(timer.nsecsElapsed()) / 1e9;
    return process.readAllStandardOutput();
}

// Ids in order, one a line, as both sides of a search report them.
std::string idLines(std::set<QString> ids) {
    std::string lines;
    for (const QString &id : ids)
        lines += id.toStdString() + '\n';
    return lines;
}

// The chats `rg -i -F -c` finds the query in, from the names of the files it counts matches in.
Turn ripgrep(const QString &folder) {
    Turn turn;
    const QByteArray counts =
        output("rg", {"-i", "-F", "-c", query, folder, "--glob", "*.json", "--max-depth", "1"}, &turn.seconds);
    std::set<QString> ids;
    for (const QByteArray &line : counts.split('\n'))
        if (const qsizetype colon = line.lastIndexOf(':'); colon > 0)
            if (const std::optional<QString> id = chatIdOfFileName(QFileInfo(line.left(colon)).fileName()))
                ids.insert(*id);
    turn.found = idLines(ids);
    return turn;
}

std::vector<QString> idsOf(const std::vector<ConversationPtr> &chats) {
    std::vector<QString> ids;
    for (const ConversationPtr &chat : chats)
        ids.push_back(chat->id);
    return ids;
}

// python3 reads the file and decodes every line with json.loads; only the decoding is timed, by
// python itself, so its start-up and its read of the file don't count against it. The app's side
// is the whole opening of the chat: the index, the file's read, its records and the messages.
void BM_LoadLongChatOverPythonJsonLoads(benchmark::State &state) {
    const LongChat &chat = longChat();
    const QString script = QStringLiteral(
        "import json,sys,time\n"
        "data=open(sys.argv[1],'rb').read()\n"
        "t=time.perf_counter()\n"
        "c=time.process_time()\n"
        "records=[json.loads(line) for line in data.split(b'\\n') if line]\n"
        "print(time.perf_counter()-t, time.process_time()-c, sum(len(r.get('messages',[])) for r in records))\n");
    takeTurns(
        state,
        [&] {
            QElapsedTimer timer;
            timer.start();
            FileConversationStore store(chat.folder);
            const std::vector<ConversationPtr> chats = finish(store.load());
            const ConversationPtr read = finish(store.loadMessages(chats.at(0)));
            return Turn{double(timer.nsecsElapsed()) / 1e9, -1, std::to_string(read->messages.size())};
        },
        [&] {
            const QList<QByteArray> answer =
                output("python3", {"-c", script, chatFilePath(chat.folder, "1")}).split(' ');
            return Turn{answer.value(0).toDouble(), answer.value(1).toDouble(),
                        answer.value(2).trimmed().toStdString()};
        });
    state.SetBytesProcessed(state.iterations() * chat.bytes);
    state.SetLabel(QStringLiteral("%1 messages, %2 bytes").arg(longChatMessages).arg(chat.bytes).toStdString());
}
BENCHMARK(BM_LoadLongChatOverPythonJsonLoads)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// A new store each time: every chat file is read and decoded, as for the first search after a start.
void BM_SearchOverRipgrep(benchmark::State &state) {
    const ManyChats &many = manyChats();
    takeTurns(
        state,
        [&] {
            FileConversationStore store(many.folder, StoreAccess::read);
            const std::vector<QString> ids = idsOf(finish(store.load()));
            const double cpuBefore = cpuSeconds();
            QElapsedTimer timer;
            timer.start();
            const std::map<QString, SearchSnippet> found = finish(store.search(query, ids));
            Turn turn{double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpuBefore, {}};
            std::set<QString> hits;
            for (const auto &[id, snippet] : found)
                hits.insert(id);
            turn.found = idLines(hits);
            return turn;
        },
        [&] { return ripgrep(many.folder); });
    state.SetBytesProcessed(state.iterations() * many.bytes);
    state.SetLabel(QStringLiteral("%1 chats, %2 bytes").arg(listedChats).arg(many.bytes).toStdString());
}
BENCHMARK(BM_SearchOverRipgrep)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// The whole program, start-up and the read of the index included, as a user at a shell sees it.
void BM_ChatSearchRunOverRipgrep(benchmark::State &state) {
    const ManyChats &many = manyChats();
    takeTurns(
        state,
        [&] {
            Turn turn;
            const QByteArray lines = output(peltoTools(), {"chat-search", many.folder, query}, &turn.seconds);
            std::set<QString> ids;
            for (const QByteArray &line : lines.split('\n'))
                if (!line.isEmpty())
                    ids.insert(QString::fromUtf8(line));
            turn.found = idLines(ids);
            return turn;
        },
        [&] { return ripgrep(many.folder); });
    state.SetBytesProcessed(state.iterations() * many.bytes);
}
BENCHMARK(BM_ChatSearchRunOverRipgrep)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(5.0);

// The next searches of the same session, served in part from the text cache.
void BM_SearchManyChatsAgain(benchmark::State &state) {
    const ManyChats &many = manyChats();
    FileConversationStore store(many.folder, StoreAccess::read);
    const std::vector<QString> ids = idsOf(finish(store.load()));
    finish(store.search("warm up", ids));
    for (auto _ : state) {
        const std::map<QString, SearchSnippet> found = finish(store.search(query, ids));
        if (found.size() != size_t(listedChats / 100))
            state.SkipWithError("the search missed chats");
    }
    state.SetBytesProcessed(state.iterations() * many.bytes);
}
BENCHMARK(BM_SearchManyChatsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListManyChats(benchmark::State &state) {
    const ManyChats &many = manyChats();
    for (auto _ : state) {
        FileConversationStore store(many.folder, StoreAccess::read);
        const std::vector<ConversationPtr> chats = finish(store.load());
        if (chats.size() != size_t(listedChats))
            state.SkipWithError("chats are missing");
    }
}
BENCHMARK(BM_ListManyChats)->Unit(benchmark::kMillisecond)->UseRealTime();

// `pelto-tools chats`: the list and every chat's number of messages, which means reading every file.
void BM_ChatsRun(benchmark::State &state) {
    const ManyChats &many = manyChats();
    for (auto _ : state) {
        const QByteArray lines = output(peltoTools(), {"chats", many.folder});
        if (lines.count('\n') != listedChats)
            state.SkipWithError("chats are missing");
    }
    state.SetBytesProcessed(state.iterations() * many.bytes);
}
BENCHMARK(BM_ChatsRun)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
