/*
 * Puts together what one reply needs to run its agent loop: the converted messages, the system
 * prompt, the tools with their permissions, and the callbacks that join them. The tool list and
 * the sandbox are settled first, because the prompt, the permission checks and the tool contexts
 * all have to describe the same setup. These go into a ToolRunner, which the AgentLoop and the
 * returned record then share. The request holds the system prompt, tools and options; the
 * conversation travels beside it and is handed over when the loop starts a request.
 */
#include "agent/runtime/prepare_agent_loop.h"

#include <algorithm>

#include "agent/external/external_agent.h"
#include "agent/llm/chat_request_messages.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/agent_tool.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/reply_history.h"
#include "agent/runtime/system_prompt.h"
#include "agent/runtime/tool_output_clearing.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/skill_tool.h"
#include "agent/tools/todo_list.h"
#include "agent/tools/user_questions.h"
#include "agent/tools/web_search.h"
#include "shared/models/output_style.h"

namespace pelto::runtime {

namespace {

using permissions::ReplyTool;
using permissions::ReplyToolList;

// Runs on its own after the question is asked; holding the hooks keeps them alive until the hook
// program has answered, even when the reply ends first.
QCoro::Task<> notifyAtPermissionPrompt(std::shared_ptr<const hooks::ReplyHooks> hooks, QString tool) {
    // The hook's outcome is dropped, so it can't answer the question in the user's place.
    QCoro::Task<hooks::HookOutcome> notifying = hooks->atPermissionPrompt(std::move(tool));
    co_await notifying;
}
using permissions::replyToolName;

QSet<QString> namesOf(const ReplyToolList &tools) {
    QSet<QString> names;
    for (const ReplyTool &tool : tools)
        names.insert(replyToolName(tool));
    return names;
}

bool hasToolNamed(const ReplyToolList &tools, const QString &name) {
    return std::any_of(tools.begin(), tools.end(),
                       [&name](const ReplyTool &tool) { return replyToolName(tool) == name; });
}

// The tools that work in the project folder and so need one.
QSet<QString> folderToolNamesOf(const permissions::ReplyTools &tools) {
    QSet<QString> names = namesOf(tools.backgroundTools) + namesOf(tools.fileTools);
    // These are single tools held by pointer, null when the reply doesn't offer them, hence the
    // check before the name is read.
    for (const ReplyTool &tool : {tools.terminal, tools.explore, tools.task, tools.artifact}) {
        if (tool)
            names.insert(replyToolName(tool));
    }
    return names;
}

OutputStyleFacts outputStyleOf(const AiSettings &settings, const FolderContext &context) {
    // A style that went away since it was picked leaves the agent with the plain default.
    const OutputStyle style = findOutputStyle(settings.outputStyle, context.outputStyles)
                                  .value_or(OutputStyle{QStringLiteral("default"), {}, {}, true, std::nullopt});
    return OutputStyleFacts{style.instructions, style.keepCodingInstructions};
}

std::vector<SubagentSummary> summariesOf(const std::vector<Subagent> &subagents) {
    std::vector<SubagentSummary> summaries;
    summaries.reserve(subagents.size());
    for (const Subagent &subagent : subagents)
        summaries.push_back(SubagentSummary{subagent.name, subagent.description, subagent.tools});
    return summaries;
}

// Searches from the newest message back and gives an empty text when the user has written nothing.
QString lastUserText(const std::vector<ChatMessage> &messages) {
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->role == ChatRole::user)
            return message->text;
    }
    return {};
}

// The sandbox commands of this reply run in, or none when they run without one.
std::optional<CommandSandbox> sandboxOf(const AgentLoopInputs &inputs) {
    // Without a terminal tool there are no commands to confine, so the switch alone doesn't create
    // a sandbox.
    if (!inputs.tools.terminal || !inputs.settings.sandbox)
        return std::nullopt;
    // With the switch on the terminal tool always gets a sandbox, even where this computer has no
    // usable sandbox program: the tool then refuses with its sentence and the model can ask the user
    // to run the command outside, instead of commands quietly running unconfined.
    CommandSandbox sandbox =
        CommandSandbox::forDirectory(inputs.sandboxKind.value_or(SandboxKind::bubblewrap),
                                     inputs.folder.value_or(QString()), {}, inputs.settings.sandboxNetwork);
    // What the user's read rules deny is hidden like the home folder's credentials, so a command
    // cannot print what readFile refuses.
    for (const QString &path : inputs.folderContext.deniedReadPaths)
        if (!sandbox.hiddenPaths.contains(path))
            sandbox.hiddenPaths.append(path);
    return sandbox;
}

// `list` must be the finished list, with the skill tool in it if there is one; taking the names
// from inputs.tools would leave that tool unknown to the permission check.
std::shared_ptr<ToolPermissions> permissionsFor(const AgentLoopInputs &inputs, const ReplyToolList &list,
                                                bool sandboxed) {
    auto permissions = std::make_shared<ToolPermissions>();
    permissions->toolNames = namesOf(list);
    permissions->folderToolNames = folderToolNamesOf(inputs.tools);
    if (inputs.tools.terminal)
        permissions->terminalTool = replyToolName(inputs.tools.terminal);
    permissions->workingDirectory = inputs.folder;
    permissions->planMode = inputs.tools.planMode;
    permissions->sandboxed = sandboxed;
    permissions->rules = inputs.folderContext.commandRules;
    permissions->allowedCommands = inputs.settings.allowedCommands;
    permissions->askCommands = inputs.settings.askCommands;
    permissions->readOnlyMcpTools = inputs.tools.mcp.readOnly;
    permissions->grantedRules = inputs.sessionRules;
    permissions->isApprovedApp = inputs.appAllowed;
    // The permission check gets the keys alone, while the tools receive the whole map through
    // their context.
    for (auto it = inputs.mentionedProcesses.begin(); it != inputs.mentionedProcesses.end(); ++it)
        permissions->mentionedProcesses.insert(it.key());
    // With every schema known, a key a tool does not declare is refused before anyone is asked.
    for (const ReplyTool &tool : list) {
        // A tool with a null schema gets no entry, so there are no declared keys to compare its
        // calls with.
        if (!tool->definition.inputSchema.is_null())
            permissions->inputSchemas.insert(tool->definition.name, tool->definition.inputSchema);
    }
    return permissions;
}

QSet<QString> namesIn(std::initializer_list<const char *> names) {
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// Decides which calls are given the chat control in their context. The names must match those of
// the tools exactly: a new chat tool that is missing here would run without it.
bool isChatControlTool(const QString &name) {
    static const QSet<QString> names =
        namesIn({"listChats", "readChat", "startChat", "sendToChat", "stopChat", "waitForChats", "archiveChat"});
    return names.contains(name);
}

// Works like isChatControlTool, for the calls that need the background agents, and has to be kept
// in step with those tools' names in the same way.
bool isBackgroundAgentTool(const QString &name) {
    static const QSet<QString> names = namesIn({"checkBackgroundAgent", "stopBackgroundAgent"});
    return names.contains(name);
}

}  // namespace

// Recognizes the message by comparing its stored model with the agents' labels, so changing a
// label would stop messages that carry the former one from matching. A message without a model
// counts as the chat's own.
bool isOutsideAgentMessage(const ChatMessage &message) {
    if (message.role != ChatRole::model || !message.model)
        return false;
    const auto &agents = allExternalAgents();
    return std::any_of(agents.begin(), agents.end(),
                       [&message](ExternalAgent agent) { return externalAgentLabel(agent) == *message.model; });
}

// The order of the steps matters. The tool list must be complete before the name map, the
// permissions and the request are made from it, and the sandbox must be known before the prompt
// and the tool contexts. `inputs` is taken by value, and the callbacks copy what they need from it
// because they outlive this call.
PreparedAgentLoop prepareAgentLoop(AgentLoopInputs inputs) {
    const std::vector<ChatMessage> sent = sentMessages(inputs.messages);

    const tools::SkillLibrary library =
        inputs.folderContext.skills ? inputs.folderContext.skills->library : tools::SkillLibrary();
    ReplyToolList list = inputs.tools.all();
    // Added when there is something to load, under the same condition as the skills block in the
    // prompt, so the prompt and the tool appear together.
    if (!library.empty())
        list.push_back(std::make_shared<const genkit::Tool>(tools::useSkillTool(library)));
    // The runner finds tools by name here. Names should be unique, since a later insert replaces
    // an earlier one.
    QHash<QString, std::shared_ptr<const genkit::Tool>> byName;
    for (const ReplyTool &tool : list)
        byName.insert(replyToolName(tool), tool);
    const bool hasTools = !byName.isEmpty();

    PreparedAgentLoop prepared;
    const QString modelId = inputs.settings.modelFor(inputs.settings.provider);
    // One stored message can become several request messages, which are appended in order. The
    // last argument is off for a reply without tools and for messages written by an outside agent.
    for (const ChatMessage &message : sent) {
        std::vector<genkit::Message> converted =
            llm::requestMessages(message, modelId, hasTools && !isOutsideAgentMessage(message));
        prepared.requestMessages.insert(prepared.requestMessages.end(), std::make_move_iterator(converted.begin()),
                                        std::make_move_iterator(converted.end()));
    }

    // Worked out once, so the prompt, the permissions and the commands themselves agree on whether
    // there is a sandbox and what it hides.
    const std::optional<CommandSandbox> sandbox = sandboxOf(inputs);

    // The tool flags are read from the same inputs the tool list came from, so the prompt doesn't
    // describe a tool the model can't call.
    SystemPromptFacts facts;
    facts.workingFolder = inputs.folder;
    facts.hasTerminal = inputs.tools.terminal != nullptr;
    facts.hasFileTools = !inputs.tools.fileTools.empty();
    facts.hasWebSearch = inputs.tools.webSearch != nullptr;
    facts.hasExplore = inputs.tools.explore != nullptr;
    facts.hasTask = inputs.tools.task != nullptr;
    facts.hasArtifact = inputs.tools.artifact != nullptr;
    facts.hasBackgroundAgents = !inputs.tools.backgroundAgentTools.empty();
    facts.hasGeneratedUi = !inputs.tools.genUiTools.empty();
    facts.isCoordinator = !inputs.tools.chatControlTools.empty();
    // Plan tools come as one list, so these two are looked up by name; renaming a tool without
    // changing the text here would turn its part of the prompt off.
    facts.hasTodos = hasToolNamed(inputs.tools.planTools, QStringLiteral("updateTodos"));
    facts.hasQuestions = hasToolNamed(inputs.tools.planTools, QStringLiteral("askUserQuestion"));
    facts.planMode = inputs.tools.planMode;
    facts.settings = inputs.settings;
    facts.sandbox = sandbox;
    facts.outputStyle = outputStyleOf(inputs.settings, inputs.folderContext);
    facts.projectInstructions = inputs.folderContext.instructions;
    facts.subagents = summariesOf(inputs.folderContext.subagents);
    if (!library.empty())
        facts.skillsBlock = tools::skillsPrompt(library);
    // A list the context summary cut off is still the agent's plan of work; one it can see needs no reminder.
    if (!tools::latestTodos(sent))
        if (const std::optional<std::vector<tools::TodoItem>> open = tools::unfinishedTodos(inputs.messages))
            facts.todosReminder = tools::todosReminderPrompt(*open);
    facts.gitBranch = inputs.gitBranch;
    facts.now = QDateTime::currentDateTime();
    const QString systemPrompt = replySystemPrompt(facts);

    const std::shared_ptr<const ToolPermissions> permissions = permissionsFor(inputs, list, sandbox.has_value());

    // What calls have in common. The folder and the sandbox are left out when there is none, so a
    // tool must expect their keys to be missing.
    genkit::ToolContext base;
    if (inputs.folder)
        base[QString::fromLatin1(kWorkingDirectoryKey)] = *inputs.folder;
    base[QString::fromLatin1(kTimeoutSecondsKey)] = inputs.settings.commandTimeoutSeconds;
    if (sandbox)
        base[QString::fromLatin1(kCommandSandboxKey)] = *sandbox;
    base[QString::fromLatin1(kMentionedProcessesKey)] = inputs.mentionedProcesses;

    // A search's usage and pages belong to the reply that asked for it.
    tools::WebSearchSession search;
    search.model = inputs.model;
    search.provider = inputs.settings.provider;
    // The callbacks hold the draft by shared pointer, so it lives as long as a search may still
    // report to it. Without a draft they stay unset.
    if (const std::shared_ptr<ReplyDraft> draft = inputs.draft) {
        search.addUsage = [draft](const TokenUsage &usage, bool context) { draft->addUsage(usage, context); };
        search.addSources = [draft](const std::vector<WebSource> &sources) { draft->addSources(sources); };
    }

    // Builds the context of one call from a fresh copy of `base`, so what is added for a web
    // search doesn't show up in the next call. The special entries go to the tools that use them,
    // and a background or chat tool whose service is absent gets the base alone.
    auto contextFor = [base, search, backgroundAgents = inputs.backgroundAgents, chatControl = inputs.chatControl](
                          const ToolCall &call, const ToolProgress &) {
        genkit::ToolContext context = base;
        const QString name = call.name();
        if (name == QLatin1StringView(tools::kWebSearchName))
            context[QString::fromLatin1(kWebSearchSessionKey)] = search;
        else if (isBackgroundAgentTool(name) && backgroundAgents)
            context[QString::fromLatin1(kBackgroundAgentsKey)] = backgroundAgents;
        else if (isChatControlTool(name) && chatControl.has_value())
            context[QString::fromLatin1(kChatControlKey)] = chatControl;
        return context;
    };

    // A plain function that returns askUser's task, not a coroutine. Using co_await in it would
    // tie the captured hooks and askUser to the lifetime of the lambda object while the question
    // is open.
    auto ask = [hooks = inputs.hooks, askUser = inputs.askUser](ToolCall call) -> QCoro::Task<bool> {
        // Asking the hooks first avoids starting a coroutine that no hook program listens to.
        if (hooks && hooks->has(hooks::HookEvent::notification)) {
            // Not awaited: the notification must not hold the question back.
            QCoro::Task<> notifying = notifyAtPermissionPrompt(hooks, call.name());
        }
        return askUser(std::move(call));
    };

    ToolRunnerSetup runnerSetup;
    runnerSetup.tools = byName;
    runnerSetup.permissions = permissions;
    runnerSetup.conversation = inputs.conversation;
    runnerSetup.ask = ask;
    runnerSetup.isActive = inputs.isActive;
    runnerSetup.cancel = inputs.cancel;
    runnerSetup.contextFor = contextFor;
    runnerSetup.checkFile = inputs.checkFile;
    runnerSetup.workingDirectory = inputs.folder;
    runnerSetup.hooks = inputs.hooks;
    runnerSetup.commandChanges = inputs.commandChanges;
    // Taken from the sent messages, like the skills and instructions below: what was read or
    // loaded before the summary is no longer in front of the model and must not count as known.
    runnerSetup.seenFiles = seenFiles(sent);
    runnerSetup.loadedSkills =
        loadedSkills(sent, inputs.folderContext.skills ? inputs.folderContext.skills->skills : std::vector<Skill>());
    runnerSetup.loadedInstructions = loadedInstructions(sent);
    auto runner = std::make_shared<ToolRunner>(std::move(runnerSetup));

    // Stays empty when there is no conversation callback or it finds no conversation. Otherwise
    // the id is the same from one reply to the next, as a cache key has to be.
    std::optional<QString> cacheKey;
    if (inputs.conversation) {
        if (const std::optional<Conversation> conversation = inputs.conversation())
            cacheKey = conversation->id;
    }
    const std::optional<Json> options =
        llm::chatModelConfig(inputs.settings, llm::asksToThinkHard(lastUserText(inputs.messages)), cacheKey);

    // Has to be complete before startRequest captures it, because the lambda keeps its own copy
    // and a later change would not reach the model.
    genkit::GenerateRequest request;
    if (!systemPrompt.isEmpty())
        request.messages.push_back(genkit::Message{genkit::Role::system, {genkit::Part::makeText(systemPrompt)}});
    // Goes through the list and not the name map, whose order is unspecified, so the tools are
    // sent in the order they were put together.
    for (const ReplyTool &tool : list)
        request.tools.push_back(tool->definition);
    if (options)
        request.config = *options;
    request.cancel = inputs.cancel;

    // The model is looked up when the request is made, so a missing one fails in the loop, where a
    // failed request is reported, and not while the reply is being put together.
    StartAgentRequest startRequest = [orchestrator = inputs.orchestrator, reference = inputs.model, request](
                                         std::vector<genkit::Message> messages, llm::ScopePtr scope) {
        // A missing orchestrator is treated like an unknown model and ends in the same notFound
        // error.
        const std::shared_ptr<genkit::Model> model = orchestrator ? orchestrator->model(reference) : nullptr;
        if (!model)
            throw genkit::ModelError(genkit::StatusCode::notFound,
                                     QStringLiteral("The model %1 isn't available.").arg(reference.name));
        return startRequestWith(model, request)(std::move(messages), std::move(scope));
    };

    AgentLoopSetup loopSetup;
    loopSetup.draft = inputs.draft;
    // Copied, not moved: the loop and the returned record share this runner, so files seen in one
    // are seen in the other.
    loopSetup.runner = runner;
    loopSetup.startRequest = std::move(startRequest);
    loopSetup.provider = inputs.settings.provider;
    loopSetup.isActive = inputs.isActive;
    loopSetup.whenCancelled = inputs.cancel;
    loopSetup.retryDelay = inputs.retryDelay;
    loopSetup.hasTools = hasTools;
    loopSetup.maxToolTurns = inputs.settings.maxToolTurns;
    loopSetup.isInterrupted = inputs.isInterrupted;
    loopSetup.overSpendLimit = inputs.overSpendLimit;
    loopSetup.beforeAnswer = inputs.beforeAnswer;
    loopSetup.onEvent = inputs.onEvent;
    loopSetup.awaitingUser.isProposedPlan = tools::isProposedPlan;
    loopSetup.awaitingUser.isAskedQuestion = tools::isAskedQuestion;
    // With the setting off the field keeps its default. With it on, a chat that compacts at 100000
    // tokens has its old outputs considered from 60000, well before a summary is due.
    if (inputs.settings.clearOldToolOutputs)
        loopSetup.clearOutputsAt = toolOutputClearThreshold(inputs.settings.compactAtTokens());

    // `loopSetup` is used up here, so a new field must be set above this line.
    prepared.loop = std::make_shared<AgentLoop>(std::move(loopSetup));
    // Safe to move now, since startRequest holds a copy of the request and the runner a copy of
    // `contextFor`.
    prepared.request = std::move(request);
    prepared.permissions = permissions;
    prepared.runner = std::move(runner);
    prepared.contextFor = std::move(contextFor);
    return prepared;
}

}  // namespace pelto::runtime
