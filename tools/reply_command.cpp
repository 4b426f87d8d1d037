// `pelto-tools reply PROJECT CHATS PROVIDER BASE_URL MODEL PROMPT [--chat ID] [--no-sandbox]`:
// writes one whole reply of the app's own agent without a screen, as the chat does when the user
// sends PROMPT in a chat of PROJECT: the question and an empty reply join the chat (a new one, or
// the chat ID of the conversation store in CHATS), the folder context, the project's hooks and the
// reply's tools are gathered, and the agent loop runs against the model server at BASE_URL
// (PROVIDER is anthropic or openAI). While the reply is written every redraw saves the chat with
// the reply marked as still being written; the finished reply is saved without the mark.
//
// It prints a line per event: "round started", "call started NAME TARGET", "call finished NAME
// STATUS", "saved: N calls, M characters[, writing]", "stop REASON" or "failed: SENTENCE". Where the
// user would be asked it prints "approve? WHAT" and reads "yes" or "no" from standard input. The key
// sent to the server is the PELTO_API_KEY variable, or a stand-in when it is unset.
#include <QDir>
#include <memory>

#include "agent/hooks/agent_hooks.h"
#include "agent/hooks/hook_settings.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/llm/retry_policy.h"
#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/prepare_agent_loop.h"
#include "agent/runtime/reply_history.h"
#include "agent/tools/terminal_command.h"
#include "app/scope/file_tools_provider.h"
#include "features/chat/conversation_save_queue.h"
#include "features/chat/file_conversation_store.h"
#include "features/project/folder_context.h"
#include "finish_task.h"
#include "reply_console.h"
#include "shared/core/file_paths.h"
#include "shared/storage/preferences.h"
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
};

ReplyArguments parseArguments(QStringList arguments) {
    ReplyArguments parsed;
    QStringList positional;
    while (!arguments.isEmpty()) {
        const QString argument = arguments.takeFirst();
        if (argument == QLatin1String("--no-sandbox")) {
            parsed.sandbox = false;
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

class HeadlessReply {
public:
    explicit HeadlessReply(ReplyArguments arguments)
        : arguments_(std::move(arguments)), store_(arguments_.chats), saves_(store_) {
        QObject::connect(&saves_, &ConversationSaveQueue::saved,
                         [this](const std::vector<ConversationPtr> &chats) { reportSaved(chats); });
        QObject::connect(&saves_, &ConversationSaveQueue::failed,
                         [this](const QString &error) { console_.print(QStringLiteral("save failed: ") + error); });
    }

    QCoro::Task<int> run();

private:
    QCoro::Task<void> openChat();
    QCoro::Task<std::shared_ptr<const hooks::ReplyHooks>> projectHooks();
    QCoro::Task<std::optional<QString>> gitBranch();
    runtime::AgentLoopInputs loopInputs(std::shared_ptr<genkit::Genkit> instance);
    // Puts the chat as it stands into the list and hands the list to the saves.
    void publish(bool writing);
    void reportSaved(const std::vector<ConversationPtr> &chats);
    void foldDraft();

    ReplyArguments arguments_;
    ReplyConsole console_;
    FileConversationStore store_;
    ConversationSaveQueue saves_;
    std::vector<ConversationPtr> chats_;
    Conversation chat_;
    GitClient git_;
    bool newChat_ = false;
    bool active_ = true;
    runtime::FolderContext context_;
    std::shared_ptr<const hooks::ReplyHooks> hooks_;
    std::optional<SandboxKind> sandboxKind_;
    std::optional<QString> branch_;
    std::shared_ptr<runtime::ReplyDraft> draft_;
    std::shared_ptr<llm::CancelToken> cancel_ = std::make_shared<llm::CancelToken>();
};

QCoro::Task<void> HeadlessReply::openChat() {
    QCoro::Task<std::vector<ConversationPtr>> loading = store_.load();
    chats_ = co_await loading;
    if (arguments_.chatId) {
        const auto found = std::find_if(chats_.begin(), chats_.end(),
                                        [&](const ConversationPtr &chat) { return chat->id == *arguments_.chatId; });
        if (found == chats_.end())
            throw AppError(QStringLiteral("There is no chat %1 in %2.").arg(*arguments_.chatId, arguments_.chats));
        QCoro::Task<ConversationPtr> reading = store_.loadMessages(*found);
        const ConversationPtr loaded = co_await reading;
        chat_ = *loaded;
        // A reply the last run left unfinished stays as it was saved; the new question follows it.
    } else {
        chat_ = Conversation::create(runtime::titleFrom(arguments_.prompt));
        chat_.workingDirectory = arguments_.project;
    }
    newChat_ = chat_.messages.empty();
    ChatMessage question(ChatRole::user, arguments_.prompt);
    question.sentAt = QDateTime::currentDateTimeUtc();
    chat_.messages.push_back(std::move(question));
    ChatMessage reply(ChatRole::model, QString());
    reply.model = arguments_.model;
    chat_.messages.push_back(std::move(reply));
}

QCoro::Task<std::shared_ptr<const hooks::ReplyHooks>> HeadlessReply::projectHooks() {
    const QString home = homeDirectory();
    // The app's own preferences, so approvals given here are the ones the app keeps.
    hooks::AgentHooks agentHooks(preferencesProvider(), home.isEmpty() ? std::nullopt : std::optional<QString>(home),
                                 hooks::loadAgentHooks);
    QCoro::Task<QList<hooks::AgentHook>> needing = agentHooks.needingApproval(arguments_.project);
    const QList<hooks::AgentHook> undecided = co_await needing;
    if (!undecided.isEmpty()) {
        // The app asks once for the project's new hooks before they may run; so does this driver.
        QCoro::Task<bool> asking = console_.ask(QStringLiteral("hooks %1").arg(undecided.size()));
        const bool allowed = co_await asking;
        QCoro::Task<void> deciding = agentHooks.decide(arguments_.project, undecided, allowed);
        co_await deciding;
    }
    QCoro::Task<QList<hooks::AgentHook>> allowing = agentHooks.allowedFor(arguments_.project);
    auto replyHooks = std::make_shared<hooks::ReplyHooks>();
    replyHooks->hooks = co_await allowing;
    replyHooks->cwd = arguments_.project;
    replyHooks->sessionId = chat_.id;
    co_return replyHooks;
}

QCoro::Task<std::optional<QString>> HeadlessReply::gitBranch() {
    try {
        QCoro::Task<std::optional<GitStatus>> reading = git_.status(arguments_.project);
        const std::optional<GitStatus> status = co_await reading;
        co_return status ? status->branch : std::nullopt;
    } catch (const std::exception &) {
        // A folder git can't read has no branch to name; the reply goes on without one.
        co_return std::nullopt;
    }
}

void HeadlessReply::publish(bool writing) {
    Conversation saved = chat_;
    if (writing)
        saved.messages = runtime::markWriting(saved.messages);
    saved.updatedAt = QDateTime::currentDateTimeUtc();
    auto shared = std::make_shared<const Conversation>(std::move(saved));
    const auto at =
        std::find_if(chats_.begin(), chats_.end(), [&](const ConversationPtr &chat) { return chat->id == chat_.id; });
    if (at == chats_.end())
        chats_.push_back(std::move(shared));
    else
        *at = std::move(shared);
    saves_.save(chats_);
}

void HeadlessReply::reportSaved(const std::vector<ConversationPtr> &chats) {
    for (const ConversationPtr &chat : chats) {
        if (chat->id != chat_.id || chat->messages.empty())
            continue;
        const ChatMessage &last = chat->messages.back();
        console_.print(
            QStringLiteral("saved: %1 calls, %2 characters%3")
                .arg(last.toolCalls.size())
                .arg(last.text.size())
                .arg(last.interruption && !last.interruption->error ? QStringLiteral(", writing") : QString()));
    }
}

void HeadlessReply::foldDraft() { chat_.messages.back() = draft_->applyTo(chat_.messages.back()); }

runtime::AgentLoopInputs HeadlessReply::loopInputs(std::shared_ptr<genkit::Genkit> instance) {
    runtime::AgentLoopInputs in;
    in.folder = arguments_.project;
    in.settings.provider = arguments_.provider;
    in.settings.models[arguments_.provider] = arguments_.model;
    in.settings.sandbox = arguments_.sandbox;
    in.settings.terminal = true;

    permissions::AvailableTools available;
    const auto git = std::make_shared<const GitClient>();
    available.fileTools = [instance, git] { return fileToolsDefiner(git)(*instance); };
    available.terminal = [instance] { return tools::defineRunTerminalCommandTool(*instance, noBackgroundCommands); };
    in.tools = permissions::ReplyTools::choose(in.settings, available, false, false);

    in.sandboxKind = sandboxKind_;
    in.model = llm::modelRefFor(arguments_.provider, arguments_.model);
    in.orchestrator = std::move(instance);
    in.messages.assign(chat_.messages.begin(), chat_.messages.end() - 1);
    in.draft = draft_;
    in.folderContext = context_;
    in.gitBranch = branch_;
    in.hooks = hooks_;
    in.cancel = cancel_;
    in.isActive = [this] { return active_; };
    in.isInterrupted = [] { return false; };
    in.onEvent = [this](const runtime::AgentEvent &event) {
        switch (event.kind) {
        case runtime::AgentEvent::Kind::roundStarted:
            console_.print(QStringLiteral("round started"));
            break;
        case runtime::AgentEvent::Kind::toolRoundFinished:
            // As the chat does: the reply as it stood after the round reaches the disk.
            draft_->flush();
            foldDraft();
            publish(true);
            break;
        default:
            break;
        }
    };
    in.retryDelay = [](int attempt) { return llm::retryDelay(attempt); };
    in.conversation = [this] { return std::optional<Conversation>(chat_); };
    in.askUser = [this](ToolCall call) {
        const QString target = callTarget(call);
        return console_.ask(call.name() + (target.isEmpty() ? QString() : u' ' + target));
    };
    in.sessionRules = [] { return permissions::AgentCommandRules(); };
    in.appAllowed = [](const QString &) { return false; };
    return in;
}

QCoro::Task<int> HeadlessReply::run() {
    QCoro::Task<void> opening = openChat();
    co_await opening;
    publish(true);

    QCoro::Task<runtime::FolderContext> gathering = loadFolderContext(
        arguments_.project, git_, [](const Skill &) { return true; }, newChat_);
    context_ = co_await gathering;
    if (context_.gitContext)
        chat_.messages[chat_.messages.size() - 2].gitContext = context_.gitContext;
    QCoro::Task<std::shared_ptr<const hooks::ReplyHooks>> hooking = projectHooks();
    hooks_ = co_await hooking;
    QCoro::Task<std::optional<QString>> branching = gitBranch();
    branch_ = co_await branching;
    if (arguments_.sandbox) {
        QCoro::Task<std::optional<SandboxKind>> probing = availableSandbox();
        sandboxKind_ = co_await probing;
    }

    llm::ApiKeys keys;
    keys.set(arguments_.provider, qEnvironmentVariable("PELTO_API_KEY", QStringLiteral("headless")));
    std::shared_ptr<genkit::Genkit> instance =
        llm::buildGenkit(keys, {{arguments_.provider, arguments_.baseUrl}}, llm::chatHttpClient([] { return false; }));

    draft_ = std::make_shared<runtime::ReplyDraft>(
        chat_.messages.back(), [this] { return active_; }, arguments_.model,
        [this](runtime::ReplyDraft &draft) {
            console_.reportCalls(draft.toolCalls());
            foldDraft();
            publish(true);
        });
    runtime::PreparedAgentLoop prepared = runtime::prepareAgentLoop(loopInputs(instance));

    std::optional<runtime::AgentStop> stop;
    std::optional<QString> failure;
    try {
        QCoro::Task<runtime::AgentStop> running = prepared.loop->run(prepared.requestMessages);
        stop = co_await running;
    } catch (...) {
        failure = runtime::replyErrorText(std::current_exception());
    }
    draft_->flush();
    console_.reportCalls(draft_->toolCalls());
    foldDraft();
    active_ = false;
    draft_->dispose();
    if (failure)
        chat_.messages = runtime::markFailed(chat_.messages, *failure);
    publish(false);
    QCoro::Task<void> settling = saves_.settled();
    co_await settling;
    if (failure) {
        console_.print(QStringLiteral("failed: ") + *failure);
        co_return 1;
    }
    console_.print(QStringLiteral("stop ") + runtime::agentStopName(*stop));
    co_return 0;
}

int reply(const QStringList &arguments) {
    HeadlessReply headless(parseArguments(arguments));
    return finish(headless.run());
}

}  // namespace

const RegisterSubcommand registration({"reply",
                                       "PROJECT CHATS PROVIDER BASE_URL MODEL PROMPT [--chat ID] [--no-sandbox]",
                                       "write one reply of the agent in a chat of PROJECT kept in CHATS, against the "
                                       "model server at BASE_URL",
                                       reply});

}  // namespace pelto::tools_program
