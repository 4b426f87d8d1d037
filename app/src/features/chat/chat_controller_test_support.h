#pragma once
// A chat controller as the app makes it, for tests: real settings, keys and hooks controllers over a
// preferences file in a temporary home, the file tools on a real git repository, the conversation
// store on disk, the loopback server as the model provider, and a clock moved by hand. Included by
// tests only.

#include <QDir>
#include <gtest/gtest.h>

#include "agent/hooks/hook_settings.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "agent/tools/file_tool_set.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/terminal_command.h"
#include "features/chat/chat_controller.h"
#include "features/chat/file_conversation_store.h"
#include "testing/git_test_repository.h"
#include "testing/loopback_http_server.h"
#include "testing/model_streams.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

namespace pelto::chat_testing {

// A stream that sends `text` and then neither more nor its end, so the reply stays open.
inline testing_support::ScriptedResponse hangingAnswer(const QString &text) {
    testing_support::ScriptedResponse stalled = testing_support::ScriptedResponse::sse(
        {testing_support::anthropicStart(), testing_support::anthropicTextStart(),
         testing_support::anthropicTextDelta(text)});
    stalled.hangAfterChunks = true;
    return stalled;
}

// Commands that keep running belong to the app's terminal tabs, which tests have not.
inline QCoro::Task<Json> foregroundOnly(QString, std::optional<QString>, std::optional<CommandSandbox>) {
    co_return Json{{"error", "Run it in the foreground."}};
}

// Time stands still until a test moves it; a wait that is due runs when time passes it.
class ManualClock : public ChatClock {
public:
    qint64 nowMicroseconds() const override { return micros_; }
    std::shared_ptr<void> after(std::chrono::milliseconds delay, std::function<void()> fire) override {
        auto handle = std::make_shared<int>(0);
        alarms_.push_back({micros_ + qint64(delay.count()) * 1000, handle, std::move(fire)});
        return handle;
    }
    void advance(std::chrono::milliseconds by) {
        micros_ += qint64(by.count()) * 1000;
        std::vector<Alarm> due;
        std::erase_if(alarms_, [&](Alarm &alarm) {
            if (alarm.handle.expired())
                return true;
            if (alarm.at > micros_)
                return false;
            due.push_back(std::move(alarm));
            return true;
        });
        for (Alarm &alarm : due)
            if (!alarm.handle.expired())
                alarm.fire();
    }
    // Waits still set that no one dropped.
    int pending() const {
        return int(std::count_if(alarms_.begin(), alarms_.end(), [](const Alarm &a) { return !a.handle.expired(); }));
    }

private:
    struct Alarm {
        qint64 at;
        std::weak_ptr<void> handle;
        std::function<void()> fire;
    };
    qint64 micros_ = 1'767'225'600'000'000;
    std::vector<Alarm> alarms_;
};

struct ChatScope {
    testing_support::TestEnvironment env;
    testing_support::LoopbackHttpServer server;
    std::optional<testing_support::GitTestRepository> repository;
    QString project;
    std::shared_ptr<llm::test_support::ScriptedKeyring> keyring =
        std::make_shared<llm::test_support::ScriptedKeyring>();
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<llm::ApiKeysController> keys;
    std::unique_ptr<llm::AiSettingsController> settings;
    std::unique_ptr<llm::GenkitProvider> genkit;
    std::unique_ptr<llm::ToolContainers> tools;
    std::unique_ptr<hooks::AgentHooks> hooks;
    std::shared_ptr<ConversationStore> store;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<ChatController> chats;

    // `change` adjusts the AI settings before anything reads them.
    explicit ChatScope(const std::function<void(AiSettings &)> &change = {}, bool withKey = true) {
        project = env.root() + QStringLiteral("/project");
        repository.emplace(project);
        repository->write("notes.txt", "one\ntwo\n");
        repository->commitAll(QStringLiteral("start"));
        AiSettings chosen;
        chosen.provider = AiProvider::anthropic;
        chosen.models[AiProvider::anthropic] = QStringLiteral("test-model");
        chosen.baseUrls[AiProvider::anthropic] = server.baseUrl();
        chosen.sandbox = false;
        // Titles go to an outside agent, which takes no side questions here, so no title request
        // reaches the server unless a test clears this.
        chosen.lightModel = ModelChoice::ofAgent(QStringLiteral("codex"));
        if (change)
            change(chosen);
        env.writeFile("data/preferences.json", toJsonBytes(Json{{llm::kAiSettingsKey, chosen.toJson()}}));
        if (withKey)
            keyring->items[llm::apiKeyStorageName(AiProvider::anthropic)] = QStringLiteral("test-key");
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        keys = std::make_unique<llm::ApiKeysController>(std::make_shared<llm::KeyringStorage>(keyring), preferences);
        settings = std::make_unique<llm::AiSettingsController>(preferences, std::make_shared<llm::NetworkHttpClient>());
        genkit = std::make_unique<llm::GenkitProvider>(*keys, *settings);
        tools = std::make_unique<llm::ToolContainers>(*genkit);
        tools->setDefiner(llm::ToolSet::file,
                          [](genkit::Genkit &instance) { return tools::defineFileTools(instance.registry()); });
        tools->setDefiner(llm::ToolSet::plan,
                          [](genkit::Genkit &instance) { return tools::definePlanTools(instance.registry()); });
        tools->setDefiner(llm::ToolSet::terminal, [](genkit::Genkit &instance) {
            return llm::Tools{tools::defineRunTerminalCommandTool(instance, foregroundOnly)};
        });
        hooks = std::make_unique<hooks::AgentHooks>(preferences, env.home(), hooks::loadAgentHooks);
        store = std::make_shared<FileConversationStore>(env.root() + QStringLiteral("/chats"));
        testing_support::runTask(keys->loaded());
    }

    ~ChatScope() {
        if (chats)
            stopController();
        // Work the controller started and stopped waiting for, such as a read of a chat's messages,
        // may end in a later test's event loop: the store it uses stays alive for the rest of the
        // run, as it does in the app.
        static std::vector<std::shared_ptr<const void>> outliving;
        outliving.push_back(store);
    }

    ChatServices services() {
        ChatServices given;
        given.store = store;
        given.aiSettings = settings.get();
        given.apiKeys = keys.get();
        given.genkit = genkit.get();
        given.tools = tools.get();
        given.agentHooks = hooks.get();
        given.clock = clock;
        given.preferences = preferences;
        // One git client for every test, as the app has one for its whole run: a reply stopped
        // mid-way leaves git runs of its folder snapshot to finish on their own, and they may end
        // in a later test's event loop, long after this scope's controller is gone.
        static const std::shared_ptr<const GitClient> git = std::make_shared<const GitClient>();
        given.git = git;
        return given;
    }

    ChatController &start() {
        chats = std::make_unique<ChatController>(services());
        testing_support::runTask(chats->loaded());
        chats->setWorkingDirectory(project);
        return *chats;
    }

    void stopController() {
        testing_support::runTask(chats->saved());
        chats.reset();
    }

    // Chats on disk before the controller starts, as an earlier run of the app left them.
    void seed(const std::vector<Conversation> &chats) {
        std::vector<ConversationPtr> list;
        for (const Conversation &chat : chats)
            list.push_back(std::make_shared<const Conversation>(chat));
        FileConversationStore writer(env.root() + QStringLiteral("/chats"));
        testing_support::runTask(writer.save(list));
    }

    // A chat of the project made `ago` before the clock's now.
    Conversation chatOf(const QString &id, std::chrono::hours ago = std::chrono::hours(0)) const {
        Conversation chat;
        chat.id = id;
        chat.title = QStringLiteral("Chat ") + id;
        chat.updatedAt = clock->now().addSecs(-std::chrono::duration_cast<std::chrono::seconds>(ago).count());
        chat.workingDirectory = project;
        return chat;
    }

    // A user hook of the home folder, which runs without being approved: a bash script.
    void addHook(const QString &event, const QByteArray &script) {
        const QString file = env.writeFile(QStringLiteral("home/hooks/%1.sh").arg(event).toUtf8(), script);
        Json settingsJson = Json::object();
        const QString path = env.home() + "/.claude/settings.json";
        if (QFile::exists(path)) {
            QFile existing(path);
            existing.open(QIODevice::ReadOnly);
            settingsJson = Json::parse(existing.readAll().toStdString());
        }
        settingsJson["hooks"][event.toStdString()] =
            Json::array({Json{{"hooks", Json::array({Json{{"type", "command"}, {"command", "bash " + file}}})}}});
        env.writeFile("home/.claude/settings.json", toJsonBytes(settingsJson));
    }

    // The one chat the controller holds after a new chat's first send.
    ConversationPtr onlyChat() const {
        return chats->state().conversations.size() == 1 ? chats->state().conversations.front() : nullptr;
    }
};

}  // namespace pelto::chat_testing
