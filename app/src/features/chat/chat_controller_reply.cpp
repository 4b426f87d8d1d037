// Starting a reply of the app's own agent: the chat is found or made (with its own worktree or
// folder where asked), what the reply needs is read, the question and an empty reply join the chat,
// the run is registered and saved, and the slower reads the reply needs later are set going.
#include "agent/external/external_agent.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/permissions/path_access.h"
#include "agent/runtime/available_sandbox.h"
#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/chat_folders.h"
#include "features/chat/message_tail.h"
#include "features/chat/reply_tool_sources.h"
#include "features/project/folder_context.h"
#include "features/skills/prompt_commands.h"
#include "shared/core/app_log.h"

namespace pelto {

// Failures of what is read beside the reply count only once they are awaited; these never fail.
QCoro::Task<QList<hooks::AgentHook>> allowedHooks(hooks::AgentHooks *agentHooks, QString folder) {
    // Throwing while making the task or while awaiting it lands in the same catch, where an empty
    // list lets the reply go on without the project's hooks.
    try {
        QCoro::Task<QList<hooks::AgentHook>> reading = agentHooks->allowedFor(folder);
        co_return co_await reading;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Couldn't read the project's hooks: ") + QString::fromUtf8(error.what()));
        co_return {};
    }
}

namespace {

// Takes the client and the folder by value because the task is parked in the reply and outlives
// the expression that starts it. A failed read counts as no branch.
QCoro::Task<std::optional<QString>> branchOf(std::shared_ptr<const GitClient> git, QString folder) {
    try {
        QCoro::Task<std::optional<QString>> reading = git->currentBranch(folder);
        co_return co_await reading;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

}  // namespace

// Keeps two views of the settings: `current` as saved, and `settings` with the chat's model laid
// over them. The key looked for is that of the provider in `settings`, so a chat set to another
// provider than the saved one needs that provider's key.
QCoro::Task<ChatController::ModelSetup> ChatController::modelSetup(std::optional<ChatModel> model) {
    QCoro::Task<AiSettings> readingSettings = services_.aiSettings->loaded();
    const AiSettings current = co_await readingSettings;
    QCoro::Task<llm::ApiKeys> readingKeys = services_.apiKeys->loaded();
    const llm::ApiKeys keys = co_await readingKeys;
    ModelSetup setup;
    setup.current = current;
    setup.settings = current.usingModel(model);
    setup.instance = services_.genkit->genkit();
    const AiProvider provider = setup.settings.provider;
    setup.model =
        model ? llm::modelRefFor(provider, setup.settings.modelFor(provider)) : services_.genkit->activeModel();
    setup.usable = setup.instance && !setup.model.name.isEmpty() && keys.contains(provider);
    co_return setup;
}

// The waits come first, and the question joins the chat only after them. From the second lookup of
// the chat to the registered run nothing is awaited, so no other send can slip in between.
QCoro::Task<void> ChatController::generate(MessageBuilder build, GenerateOptions options) {
    // A copy of the shared flag, which outlives the controller. After a wait it has to be read
    // before a member is touched, as the controller may be gone by then.
    const Lifetime alive = alive_;
    const std::optional<QString> named = options.conversationId;
    const std::optional<QString> target = named ? named : state_->selectedId;
    if (state_->isBusy(target))
        co_return;
    ConversationPtr chat = target ? conversation(*target) : nullptr;
    // A chat named (or selected) that is gone takes no message; only the new-chat view makes one.
    if (target && !chat)
        co_return;
    const std::optional<QString> agent = chat ? chat->agent : state_->draftAgent;
    if (externalAgentFromId(agent)) {
        // Outside agents write their replies elsewhere once they are part of the app.
        appLog(QStringLiteral("Outside agents can't reply in chats yet."));
        co_return;
    }
    auto reply = std::make_shared<Reply>();
    reply->isNew = !chat;
    reply->continuing = options.continuing;
    reply->submitted = options.submitted;
    reply->title = options.title;
    std::optional<QString> folder = chat ? chat->workingDirectory : state_->draftWorkingDirectory;
    std::optional<ChatModel> model = chat ? chat->model : state_->draftModel;
    // The model is chosen in order: the chat's own or the draft's, then for a new chat the one
    // kept for its project, and last the app's active model inside modelSetup. An existing chat
    // without a model skips the project's.
    if (!chat && !model && services_.projectModels)
        model = services_.projectModels->value().modelFor(projectFolderOf(folder));

    QCoro::Task<ModelSetup> reading = modelSetup(model);
    ModelSetup setup = co_await reading;
    if (!*alive)
        co_return;
    const AiSettings current = setup.current;
    reply->settings = std::move(setup.settings);
    reply->instance = std::move(setup.instance);
    reply->model = std::move(setup.model);
    const AiProvider provider = reply->settings.provider;
    // Checked before a worktree or folder is made and before the question joins, so an unusable
    // model leaves only the error in the state.
    if (!setup.usable) {
        ChatState next = *state_;
        next.error = std::make_shared<llm::MissingApiKeyError>(provider);
        setState(std::move(next));
        co_return;
    }

    std::optional<ChatWorktree> worktree;
    if (reply->isNew && state_->draftUseWorktree && projectFolderOf(folder)) {
        QCoro::Task<std::optional<CreatedChatWorktree>> making =
            newChatWorktree(*projectFolderOf(folder), reply->title);
        const std::optional<CreatedChatWorktree> created = co_await making;
        // No worktree means no chat either: going on would start the agent in the project folder
        // although a separate one was asked for.
        if (!created || !*alive)
            co_return;
        folder = created->workingDirectory;
        worktree = created->worktree;
    }
    // Drawn early because the chat's folder is made from it. If no folder comes back, the reply
    // goes on without one.
    const QString newId = newChatId();
    if (reply->isNew && !folder && reply->settings.terminal) {
        QCoro::Task<std::optional<QString>> making = createChatFolder(newId);
        folder = co_await making;
        if (!*alive)
            co_return;
    }
    reply->folder = folder;
    reply->projectFolder = projectFolderOf(folder);
    // An existing chat without messages is fresh too, though not new. Being fresh decides on the
    // git context and the session-start hooks, being new on the draft's reset and the naming.
    reply->fresh = !chat || chat->messages.empty();

    SkillFilter enabled = [](const Skill &) { return true; };
    if (services_.skillToggles)
        enabled = [toggles = services_.skillToggles->value()](const Skill &skill) { return toggles.isEnabled(skill); };
    QCoro::Task<runtime::FolderContext> gathering =
        loadFolderContext(reply->projectFolder, *services_.git, enabled, reply->settings.terminal && reply->fresh);
    try {
        reply->context = co_await gathering;
    } catch (const std::exception &error) {
        // The project's instructions could not be read; a reply without them could go against them.
        if (!*alive)
            co_return;
        ChatState next = *state_;
        next.error = std::make_shared<AppError>(QString::fromUtf8(error.what()));
        setState(std::move(next));
        co_return;
    }
    if (!*alive)
        co_return;

    // Looked up again because the chat may have changed or been deleted during the waits.
    // Conversations are replaced rather than edited, so the earlier pointer would still show the
    // old messages.
    chat = target ? conversation(*target) : nullptr;
    if (target && !chat)
        co_return;
    Conversation started;
    if (chat) {
        started = *chat;
    } else {
        started.id = newId;
        started.title = runtime::titleFrom(reply->title);
        started.updatedAt = services_.clock->now();
        started.workingDirectory = folder;
        started.worktree = worktree;
        started.autoRunCommands = state_->draftAutoRunCommands;
        started.acceptEdits = state_->draftAcceptEdits;
        started.planMode = state_->draftPlanMode;
        started.model = model;
    }
    reply->id = started.id;
    reply->tools = readReplyTools(*services_.tools, reply->settings, started.planMode, started.coordinator);
    // Another send to this chat may have passed the first busy check during the waits and
    // registered by now.
    if (state_->isBusy(reply->id))
        co_return;

    std::vector<Skill> skills = reply->context.skills ? reply->context.skills->skills : std::vector<Skill>{};
    MessageList messages = build(started.id, started.messages, withBuiltInCommands(skills));
    // Two messages are the first question and its reply, so only a chat's opening message gets the
    // git context, and it is stored there with the chat.
    if (reply->context.gitContext && reply->tools.hasFiles && messages.size() == 2 &&
        messages.front().role == ChatRole::user && !messages.front().gitContext) {
        ChatMessage first = messages.front();
        first.gitContext = reply->context.gitContext;
        messages.set(0, std::move(first));
    }
    messages = throughLast(messages, runtime::markWriting);
    reply->before = started.messages;
    reply->toSend = messages.toVector();
    // With two earlier messages, a question and its empty reply, `messages` holds four and toSend
    // three. When continuing, the last message is the reply being carried on and stays in. The
    // builder must return at least one message for this to hold.
    if (!reply->continuing)
        reply->toSend.pop_back();

    // Registered before the state changes and before the next wait. cleanUp later compares this
    // pointer to see whether the chat still belongs to this run.
    reply->run = std::make_shared<Run>();
    runs_[reply->id] = reply->run;

    started.messages = messages;
    started.updatedAt = services_.clock->now();
    started.error.reset();
    ChatState next = *state_;
    // Taking the old entry out and putting the new one in front keeps one entry per id and moves
    // the chat to the top.
    std::erase_if(next.conversations, [&](const ConversationPtr &c) { return c->id == reply->id; });
    next.conversations.insert(next.conversations.begin(), std::make_shared<const Conversation>(std::move(started)));
    if (reply->isNew) {
        next.selectedId = reply->id;
        next.draftAutoRunCommands = newChatAutoRun_.value_or(false);
        next.draftAcceptEdits = false;
        next.draftPlanMode = false;
        next.draftModel.reset();
    }
    next.generatingIds = next.generatingIds.with(reply->id);
    next.error.reset();
    setState(std::move(next));
    save();

    if (services_.projectModels) {
        if (const std::optional<QString> key = projectModelKeyOf(*conversation(reply->id))) {
            // With model A saved for the provider and no agent set, a reply using A is recorded as
            // the default and one using B is not.
            const bool isDefault = !current.agent && current.provider == provider &&
                                   current.modelFor(provider) == reply->settings.modelFor(provider);
            QCoro::Task<void> recording = services_.projectModels->recordUsed(
                *key, ModelChoice::ofModel({provider, reply->settings.modelFor(provider)}), isDefault);
            Q_UNUSED(recording);
        }
    }

    // Read side by side with the preparation below; awaited where they are needed.
    if (reply->tools.hasFiles && reply->projectFolder && services_.agentHooks)
        reply->hooksLoading.emplace(allowedHooks(services_.agentHooks, *reply->projectFolder));
    if (reply->tools.hasFiles && reply->projectFolder)
        reply->branchLoading.emplace(branchOf(services_.git, *reply->projectFolder));
    if (reply->tools.terminal && reply->settings.sandbox)
        reply->sandboxLoading.emplace(availableSandbox());

    // Copied out so that the draft's callbacks need not hold the reply: the reply owns the draft,
    // and capturing it there would keep both alive for good.
    const std::shared_ptr<Run> run = reply->run;
    const QString id = reply->id;
    // Has to follow setState, since the draft starts from the last message of the chat as just
    // stored.
    reply->draft = std::make_shared<runtime::ReplyDraft>(
        conversation(id)->messages.back(), [this, alive, run] { return *alive && isActive(run); },
        reply->settings.modelFor(provider),
        [this, alive, id](runtime::ReplyDraft &draft) {
            if (*alive)
                drawReply(id, draft);
        });
    drafts_[id] = reply->draft;

    QCoro::Task<void> running = runReply(reply);
    co_await running;
}

}  // namespace pelto
