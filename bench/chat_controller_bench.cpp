// A long chat must stream and save as fast as a short one. Two figures, each for a chat of 10,
// 1,000 and 10,000 messages in the same run:
// - one streamed chunk: the reply's draft takes the chunk and redraws, the controller makes its new
//   state and names the one entry that changed, and a listener takes that event;
// - one tool round's save: the redrawn reply is handed to the conversation store, which appends it
//   to the chat's file on disk.
// The measure is the ratio of the longer chats' figures to the ten-message chat's: at most 2.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "agent/runtime/reply_draft.h"
#include "features/chat/chat_controller.h"
#include "features/chat/file_conversation_store.h"

namespace {

using namespace pelto;

ChatMessage reply(int seed) {
    ChatMessage message(ChatRole::model, QStringLiteral("Reply %1: the cache is warm and the queue drains.").arg(seed));
    ToolCall call;
    call.request = Json{{"toolRequest",
                         {{"ref", "call_" + std::to_string(seed)},
                          {"name", "readFile"},
                          {"input", {{"path", "src/unit_" + std::to_string(seed) + ".cc"}}}}}};
    call.round = 1;
    call.output = Json{{"content", std::string(400, 'x')}};
    message.toolCalls.push_back(std::move(call));
    return message;
}

struct LongChat {
    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    std::shared_ptr<Preferences> preferences =
        std::make_shared<Preferences>(settingsDir.filePath(QStringLiteral("preferences.json")));
    llm::AiSettingsController settings{preferences, std::make_shared<llm::NetworkHttpClient>()};
    std::unique_ptr<ChatController> chats;
    std::unique_ptr<runtime::ReplyDraft> draft;
    QString id;
    qint64 entryEvents = 0;

    explicit LongChat(int messages) {
        Conversation chat = Conversation::create(QStringLiteral("Long"));
        for (int i = 0; i < messages; ++i)
            chat.messages.push_back(i % 2 == 0 ? ChatMessage(ChatRole::user, QStringLiteral("Question %1").arg(i))
                                               : reply(i));
        id = chat.id;
        {
            FileConversationStore writer(dir.path());
            QCoro::waitFor(writer.save({std::make_shared<const Conversation>(chat)}));
        }
        ChatServices services;
        services.store = std::make_shared<FileConversationStore>(dir.path());
        services.aiSettings = &settings;
        chats = std::make_unique<ChatController>(std::move(services));
        QCoro::waitFor(chats->loaded());
        QCoro::waitFor(chats->loadMessages(id));
        QObject::connect(chats.get(), &ChatController::entryUpdated,
                         [this](const QString &, qsizetype) { ++entryEvents; });
        draft = std::make_unique<runtime::ReplyDraft>(
            chats->state().conversation(id)->messages.back(), [] { return true; }, QStringLiteral("model"),
            [this](runtime::ReplyDraft &shown) { chats->drawReply(id, shown); });
        draft->startRound();
    }

    ~LongChat() {
        draft->dispose();
        QCoro::waitFor(chats->saved());
    }
};

// range(0): messages in the chat.
void BM_StreamedChunk(benchmark::State &state) {
    LongChat chat(int(state.range(0)));
    for (auto _ : state) {
        chat.draft->addText(QStringLiteral("word "));
        chat.draft->show();
    }
    if (chat.entryEvents < state.iterations())
        state.SkipWithError("a chunk named no entry");
}

void BM_ToolRoundSave(benchmark::State &state) {
    LongChat chat(int(state.range(0)));
    for (auto _ : state) {
        chat.draft->addText(QStringLiteral("round "));
        chat.draft->show();
        chat.chats->keepToolRound(chat.id);
        QCoro::waitFor(chat.chats->saved());
    }
}

BENCHMARK(BM_StreamedChunk)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ToolRoundSave)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
