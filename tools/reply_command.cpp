// `pelto-tools reply PROJECT CHATS PROVIDER BASE_URL MODEL PROMPT [--chat ID] [--no-sandbox] [--background]`:
// sends PROMPT through the app's chat controller, as the composer does, in a chat of PROJECT (a new
// one, or the chat ID of the conversation store in CHATS), with the model server at BASE_URL
// (PROVIDER is anthropic or openAI), and waits until the reply has ended. The controller saves the
// chat as it goes: when the reply starts, after every tool round and when it ends. With
// --background the new chat is started without being opened, as a scheduled run starts one, and
// each change of what its row shows is printed as "activity NAME".
//
// It prints a line per event: "round started", "call started NAME TARGET", "call finished NAME
// STATUS", "saved: N calls, M characters[, writing]" (the chat's last message as each save wrote
// it), "stop REASON" or "failed: SENTENCE". Where the user would be asked it prints "approve? WHAT"
// and reads "yes" or "no" from standard input. The key sent to the server is the PELTO_API_KEY
// variable, or a stand-in when it is unset. The AI settings of the run are its own; the project's
// hook approvals are the app's.
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <set>

#include "agent/hooks/agent_hooks.h"
#include "agent/hooks/hook_settings.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/keyring_storage.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/terminal_command.h"
#include "app/scope/file_tools_provider.h"
#include "features/chat/chat_activity.h"
#include "features/chat/chat_controller.h"
#include "features/chat/file_conversation_store.h"
#include "finish_task.h"
#include "reply_console.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_paths.h"
#include "shared/storage/preferences.h"
#include "signal_wait.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

struct ReplyArguments {
    QString project;
    QString chats;
    AiProvider provider = AiProvider::anthropic;
    QString baseUrl;
    QString model;
    QString prompt;
    std::optional<QString> chatId;
    bool sandbox = true;
    bool background = false;
};

ReplyArguments parseArguments(QStringList arguments) {
    ReplyArguments parsed;
    QStringList positional;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--no-sandbox")) {
            parsed.sandbox = false;
        } else if (argument == QLatin1String("--background")) {
            parsed.background = true;
        } else if (argument == QLatin1String("--chat")) {
            if (arguments.isEmpty())
                throw UsageError(QStringLiteral("--chat needs a chat id."));
            parsed.chatId = arguments.takeFirst();
        } else {
            positional.append(argument);
        }
    }
    if (positional.size() != 6)
        throw UsageError(
            QStringLiteral("reply takes a project, a chats folder, a provider, a base URL, a model and a "
                           "prompt."));
    const std::optional<AiProvider> provider = aiProviderFromName(positional[2]);
    if (!provider || (*provider != AiProvider::anthropic && *provider != AiProvider::openAI))
        throw UsageError(QStringLiteral("The provider is anthropic or openAI."));
    parsed.project = QDir(positional[0]).absolutePath();
    if (!QDir(parsed.project).exists())
        throw AppError(QStringLiteral("The project folder %1 doesn't exist.").arg(parsed.project));
    parsed.chats = QDir(positional[1]).absolutePath();
    parsed.provider = *provider;
    parsed.baseUrl = positional[3];
    parsed.model = positional[4];
    parsed.prompt = positional[5];
    return parsed;
}

// Commands that keep running belong to the app's terminal tabs, which a headless run has not; the
// model learns so and can run the command in the foreground instead.
QCoro::Task<Json> noBackgroundCommands(QString, std::optional<QString>, std::optional<CommandSandbox>) {
    co_return Json{{"error",
                    "Commands can't keep running in the background here. Run it in the foreground, with "
                    "`timeoutSeconds` if it needs longer."}};
}

// The run's key lives as long as the run; nothing reaches the desktop's keyring.
class RunSecrets : public llm::SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

// The store of CHATS, telling after each save how the run's chat was written.
class ReportingStore : public FileConversationStore {
public:
    ReportingStore(const QString &folder, ReplyConsole &console, std::function<std::optional<QString>()> chatId)
        : FileConversationStore(folder), console_(console), chatId_(std::move(chatId)) {}

    QCoro::Task<void> save(std::vector<ConversationPtr> conversations, MissingChats missing) override {
        QCoro::Task<void> saving = FileConversationStore::save(conversations, missing);
        co_await saving;
        const std::optional<QString> id = chatId_();
        for (const ConversationPtr &chat : conversations) {
            if (chat->id != id || chat->messages.empty())
                continue;
            const ChatMessage &last = chat->messages.back();
            console_.print(
                QStringLiteral("saved: %1 calls, %2 characters%3")
                    .arg(last.toolCalls.size())
                    .arg(last.text.size())
                    .arg(last.interruption && !last.interruption->error ? QStringLiteral(", writing") : QString()));
        }
    }

private:
    ReplyConsole &console_;
    std::function<std::optional<QString>()> chatId_;
};

AiSettings runSettings(const ReplyArguments &arguments) {
    AiSettings settings;
    settings.provider = arguments.provider;
    settings.models[arguments.provider] = arguments.model;
    settings.baseUrls[arguments.provider] = arguments.baseUrl;
    settings.sandbox = arguments.sandbox;
    settings.terminal = true;
    settings.updateModelPrices = false;
    return settings;
}

class HeadlessReply {
public:
    explicit HeadlessReply(ReplyArguments arguments);
    ~HeadlessReply();

    QCoro::Task<int> run();

private:
    QCoro::Task<void> approveProjectHooks();
    QCoro::Task<void> answer(QString chatId, std::shared_ptr<ToolApproval> approval);
    void watch();

    ReplyArguments arguments_;
    ReplyConsole console_;
    QTemporaryDir settingsFolder_;
    std::shared_ptr<Preferences> settingsStore_;
    std::unique_ptr<llm::ApiKeysController> keys_;
    std::unique_ptr<llm::AiSettingsController> settings_;
    std::unique_ptr<llm::GenkitProvider> genkit_;
    std::unique_ptr<llm::ToolContainers> tools_;
    std::unique_ptr<hooks::AgentHooks> hooks_;
    std::shared_ptr<ReportingStore> store_;
    std::unique_ptr<ChatController> chats_;
    std::optional<QString> chatId_;
    std::optional<ReplyOutcome> outcome_;
    std::set<ToolApproval *> asked_;
    ChatActivity activity_ = ChatActivity::none;
};

HeadlessReply::HeadlessReply(ReplyArguments arguments) : arguments_(std::move(arguments)) {
    const QString settingsFile = settingsFolder_.path() + QStringLiteral("/preferences.json");
    writeBytesAtomicallySync(settingsFile, toJsonBytes(Json{{llm::kAiSettingsKey, runSettings(arguments_).toJson()}}));
    settingsStore_ = std::make_shared<Preferences>(settingsFile);
    keys_ = std::make_unique<llm::ApiKeysController>(
        std::make_shared<llm::KeyringStorage>(std::make_shared<RunSecrets>()), settingsStore_);
    settings_ = std::make_unique<llm::AiSettingsController>(settingsStore_, std::make_shared<llm::NetworkHttpClient>());
    genkit_ = std::make_unique<llm::GenkitProvider>(*keys_, *settings_, llm::chatHttpClient([] { return false; }));
    tools_ = std::make_unique<llm::ToolContainers>(*genkit_);
    tools_->setDefiner(llm::ToolSet::file, fileToolsDefiner(std::make_shared<const GitClient>()));
    tools_->setDefiner(llm::ToolSet::plan,
                       [](genkit::Genkit &instance) { return tools::definePlanTools(instance.registry()); });
    tools_->setDefiner(llm::ToolSet::terminal, [](genkit::Genkit &instance) {
        return llm::Tools{tools::defineRunTerminalCommandTool(instance, noBackgroundCommands)};
    });
    const QString home = homeDirectory();
    // The app's own preferences, so approvals given here are the ones the app keeps.
    hooks_ = std::make_unique<hooks::AgentHooks>(
        preferencesProvider(), home.isEmpty() ? std::nullopt : std::optional<QString>(home), hooks::loadAgentHooks);
    store_ = std::make_shared<ReportingStore>(arguments_.chats, console_, [this] { return chatId_; });
    ChatServices services;
    services.store = store_;
    services.aiSettings = settings_.get();
    services.apiKeys = keys_.get();
    services.genkit = genkit_.get();
    services.tools = tools_.get();
    services.agentHooks = hooks_.get();
    chats_ = std::make_unique<ChatController>(std::move(services));
}

HeadlessReply::~HeadlessReply() {
    // The controller goes before what it works with.
    chats_.reset();
}

QCoro::Task<void> HeadlessReply::approveProjectHooks() {
    QCoro::Task<QList<hooks::AgentHook>> needing = hooks_->needingApproval(arguments_.project);
    const QList<hooks::AgentHook> undecided = co_await needing;
    if (undecided.isEmpty())
        co_return;
    // The app asks once for the project's new hooks before they may run; so does this driver.
    QCoro::Task<bool> asking = console_.ask(QStringLiteral("hooks %1").arg(undecided.size()));
    const bool allowed = co_await asking;
    QCoro::Task<void> deciding = hooks_->decide(arguments_.project, undecided, allowed);
    co_await deciding;
}

QCoro::Task<void> HeadlessReply::answer(QString chatId, std::shared_ptr<ToolApproval> approval) {
    const ToolCall call = approval->call();
    const QString target = callTarget(call);
    QCoro::Task<bool> asking = console_.ask(call.name() + (target.isEmpty() ? QString() : u' ' + target));
    const bool yes = co_await asking;
    if (chats_ && chats_->pendingApproval(chatId) == approval)
        chats_->approveToolCall(yes, chatId);
}

void HeadlessReply::watch() {
    ChatController *chats = chats_.get();
    QObject::connect(chats, &ChatController::agentEvent, [this](const QString &id, const runtime::AgentEvent &event) {
        if (id == chatId_ && event.kind == runtime::AgentEvent::Kind::roundStarted)
            console_.print(QStringLiteral("round started"));
    });
    const auto report = [this](const QString &id) {
        const ConversationPtr chat = chats_->state().conversation(id);
        if (id == chatId_ && chat && !chat->messages.empty() && chat->messages.back().role == ChatRole::model)
            console_.reportCalls(chat->messages.back().toolCalls);
    };
    QObject::connect(chats, &ChatController::entryUpdated, report);
    QObject::connect(chats, &ChatController::entryAdded, report);
    QObject::connect(chats, &ChatController::changed, [this] {
        if (!chatId_ && chats_->state().selectedId)
            chatId_ = chats_->state().selectedId;
        if (!chatId_)
            return;
        const ChatActivity activity = activityOf(chats_->state(), *chatId_);
        if (arguments_.background && activity != activity_) {
            activity_ = activity;
            console_.print(QStringLiteral("activity ") + chatActivityName(activity));
        }
        const std::shared_ptr<ToolApproval> approval = chats_->pendingApproval(*chatId_);
        if (approval && asked_.insert(approval.get()).second) {
            QCoro::Task<void> answering = answer(*chatId_, approval);
            Q_UNUSED(answering);
        }
    });
    QObject::connect(chats, &ChatController::replyEnded, [this](const QString &id, const ReplyOutcome &outcome) {
        if (id == chatId_)
            outcome_ = outcome;
    });
}

QCoro::Task<int> HeadlessReply::run() {
    keys_->keepForSession(arguments_.provider, qEnvironmentVariable("PELTO_API_KEY", QStringLiteral("headless")));
    QCoro::Task<llm::ApiKeys> reading = keys_->loaded();
    co_await reading;
    QCoro::Task<void> listing = chats_->loaded();
    co_await listing;
    if (arguments_.chatId) {
        if (!chats_->state().conversation(*arguments_.chatId))
            throw AppError(QStringLiteral("There is no chat %1 in %2.").arg(*arguments_.chatId, arguments_.chats));
        chatId_ = arguments_.chatId;
        chats_->select(chatId_);
        QCoro::Task<void> opening = chats_->loadMessages(*chatId_);
        co_await opening;
    } else {
        chats_->select(std::nullopt);
        chats_->setWorkingDirectory(arguments_.project);
    }
    QCoro::Task<void> approving = approveProjectHooks();
    co_await approving;
    watch();

    if (arguments_.background) {
        if (arguments_.chatId)
            throw UsageError(QStringLiteral("--background starts a new chat; it takes no --chat."));
        BackgroundChat started;
        started.prompt = arguments_.prompt;
        started.title = arguments_.prompt;
        started.folder = arguments_.project;
        // Known before the chat exists, so its first change is reported too.
        started.id = QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
        chatId_ = started.id;
        QCoro::Task<std::optional<QString>> starting = chats_->startInBackground(std::move(started));
        co_await starting;
        // A reply that cannot start leaves an error instead of an end.
        while (!outcome_ && !chats_->state().error) {
            SignalWait changes;
            changes.on(chats_.get(), &ChatController::changed);
            changes.on(chats_.get(), &ChatController::replyEnded);
            QCoro::Task<void> changing = changes.next();
            co_await changing;
        }
    } else {
        QCoro::Task<void> sending = chats_->send(arguments_.prompt, SendOptions{{}, chatId_, {}, {}});
        co_await sending;
    }
    QCoro::Task<void> saving = chats_->saved();
    co_await saving;
    if (!outcome_) {
        const std::shared_ptr<const AppError> error = chats_->state().error;
        console_.print(QStringLiteral("failed: ") +
                       (error ? error->message() : QStringLiteral("The reply didn't start.")));
        co_return 1;
    }
    if (outcome_->failure) {
        console_.print(QStringLiteral("failed: ") + *outcome_->failure);
        co_return 1;
    }
    console_.print(QStringLiteral("stop ") +
                   runtime::agentStopName(outcome_->stop.value_or(runtime::AgentStop::cancelled)));
    co_return 0;
}

int reply(const QStringList &arguments) {
    HeadlessReply headless(parseArguments(arguments));
    return finish(headless.run());
}

}  // namespace

const RegisterSubcommand registration({"reply",
                                       "PROJECT CHATS PROVIDER BASE_URL MODEL PROMPT [--chat ID] [--no-sandbox] "
                                       "[--background]",
                                       "write one reply of the agent in a chat of PROJECT kept in CHATS, against the "
                                       "model server at BASE_URL",
                                       reply});

}  // namespace pelto::tools_program
