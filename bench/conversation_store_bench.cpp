// The conversation store against the programs a user would compare it with, in one run: reading a
// long chat file into records against python3's json.loads of the same lines, searching 2,000
// chats against `rg -i -F -c` over the same folder, and listing 2,000 chats from the index.

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "features/chat/chat_file_names.h"
#include "features/chat/file_conversation_store.h"
#include "shared/core/json.h"

namespace {

using namespace pelto;

constexpr int longChatMessages = 10'000;
constexpr int listedChats = 2'000;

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

void save(FileConversationStore &store, std::vector<ConversationPtr> chats) {
    QCoro::waitFor(store.save(std::move(chats)));
}

struct Fixture {
    QTemporaryDir dir;
    QString longStore;
    QString manyStore;
    qint64 longBytes = 0;
    qint64 manyBytes = 0;

    Fixture() {
        longStore = dir.path() + "/long";
        manyStore = dir.path() + "/many";
        {
            FileConversationStore store(longStore);
            finish(store.load());
            save(store, {std::make_shared<const Conversation>(chatOf("1", longChatMessages, 170))});
            longBytes = QFileInfo(chatFilePath(longStore, "1")).size();
        }
        FileConversationStore store(manyStore);
        finish(store.load());
        std::vector<ConversationPtr> chats;
        for (int i = 0; i < listedChats; ++i) {
            Conversation chat = chatOf(QString::number(1000 + i), 40, 190);
            // One chat in a hundred holds the word searched for, in a user's message.
            if (i % 100 == 7)
                chat.messages[10].text += QStringLiteral(" the Kestrel migration ");
            chats.push_back(std::make_shared<const Conversation>(std::move(chat)));
        }
        save(store, chats);
        for (const QString &name : QDir(manyStore).entryList({"*.json"}, QDir::Files))
            manyBytes += QFileInfo(manyStore + u'/' + name).size();
    }
};

Fixture &fixture() {
    static Fixture made;
    return made;
}

void BM_LoadLongChat(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        FileConversationStore store(f.longStore);
        const std::vector<ConversationPtr> chats = finish(store.load());
        const ConversationPtr chat = finish(store.loadMessages(chats.at(0)));
        if (chat->messages.size() != size_t(longChatMessages))
            state.SkipWithError("the chat did not load whole");
    }
    state.SetBytesProcessed(state.iterations() * f.longBytes);
    state.SetLabel(QStringLiteral("%1 messages, %2 bytes").arg(longChatMessages).arg(f.longBytes).toStdString());
}
BENCHMARK(BM_LoadLongChat)->Unit(benchmark::kMillisecond)->UseRealTime();

// python3 reads the file and decodes every line with json.loads; only the decoding is timed, by
// python itself, so its start-up doesn't count against it.
void BM_PythonJsonLoadsLongChat(benchmark::State &state) {
    Fixture &f = fixture();
    const QString script = QStringLiteral(
        "import json,sys,time\n"
        "data=open(sys.argv[1],'rb').read()\n"
        "t=time.perf_counter()\n"
        "records=[json.loads(line) for line in data.split(b'\\n') if line]\n"
        "print(time.perf_counter()-t)\n");
    for (auto _ : state) {
        QProcess python;
        python.start("python3", {"-c", script, chatFilePath(f.longStore, "1")});
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
    state.SetBytesProcessed(state.iterations() * f.longBytes);
}
BENCHMARK(BM_PythonJsonLoadsLongChat)->Unit(benchmark::kMillisecond)->UseManualTime();

std::vector<QString> idsOf(const std::vector<ConversationPtr> &chats) {
    std::vector<QString> ids;
    for (const ConversationPtr &chat : chats)
        ids.push_back(chat->id);
    return ids;
}

// A new store each time: every chat file is read and decoded, as for the first search after a start.
void BM_SearchManyChats(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        FileConversationStore store(f.manyStore);
        const std::vector<QString> ids = idsOf(finish(store.load()));
        QElapsedTimer timer;
        timer.start();
        const std::map<QString, SearchSnippet> found = finish(store.search("kestrel MIGRATION", ids));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (found.size() != size_t(listedChats / 100))
            state.SkipWithError("the search missed chats");
    }
    state.SetBytesProcessed(state.iterations() * f.manyBytes);
    state.SetLabel(QStringLiteral("%1 chats, %2 bytes").arg(listedChats).arg(f.manyBytes).toStdString());
}
BENCHMARK(BM_SearchManyChats)->Unit(benchmark::kMillisecond)->UseManualTime();

// The next searches of the same session, served in part from the text cache.
void BM_SearchManyChatsAgain(benchmark::State &state) {
    Fixture &f = fixture();
    FileConversationStore store(f.manyStore);
    const std::vector<QString> ids = idsOf(finish(store.load()));
    finish(store.search("warm up", ids));
    for (auto _ : state) {
        const std::map<QString, SearchSnippet> found = finish(store.search("kestrel MIGRATION", ids));
        if (found.size() != size_t(listedChats / 100))
            state.SkipWithError("the search missed chats");
    }
    state.SetBytesProcessed(state.iterations() * f.manyBytes);
}
BENCHMARK(BM_SearchManyChatsAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RipgrepManyChats(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        QProcess rg;
        rg.start("rg", {"-i", "-F", "-c", "kestrel MIGRATION", f.manyStore, "--glob", "*.json", "--max-depth", "1"});
        if (!rg.waitForFinished(120000) || rg.exitCode() != 0) {
            state.SkipWithError("rg failed");
            return;
        }
        if (rg.readAllStandardOutput().count('\n') != listedChats / 100)
            state.SkipWithError("rg found another number of chats");
    }
    state.SetBytesProcessed(state.iterations() * f.manyBytes);
}
BENCHMARK(BM_RipgrepManyChats)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListManyChats(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        FileConversationStore store(f.manyStore);
        const std::vector<ConversationPtr> chats = finish(store.load());
        if (chats.size() != size_t(listedChats))
            state.SkipWithError("chats are missing");
    }
}
BENCHMARK(BM_ListManyChats)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
