// A reply put together for a small project folder with a skill and instructions, and one with no
// folder, no tools and no sandbox: the tools the model is offered and their order, the system
// prompt, the request messages sent for earlier replies, and the context each tool call gets.
#include <gtest/gtest.h>

#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/agent_tool.h"
#include "agent/runtime/prepare_agent_loop.h"
#include "agent/runtime/system_prompt.h"
#include "agent/tools/file_tool_set.h"
#include "agent/tools/plan_tools.h"
#include "agent/tools/terminal_command.h"
#include "testing/test_environment.h"

using namespace pelto;
using namespace pelto::runtime;
using testing_support::TestEnvironment;

namespace {

// The request is nested under `toolRequest`, as a stored call keeps it, and the round is fixed at
// 1, so calls built here for one reply count as a single round. Passing `nullptr` as the output
// stores a JSON null, so the field is set rather than absent.
ToolCall answeredCall(const QString &id, const QString &name, const Json &input, const Json &output) {
    ToolCall call;
    call.request = Json{{"toolRequest", {{"ref", id}, {"name", name}, {"input", input}}}};
    call.output = output;
    call.round = 1;
    return call;
}

// Without a model name the message carries none. The folder test passes a name to turn the reply
// into one of an outside agent.
ChatMessage reply(const QString &text, std::vector<ToolCall> calls, std::optional<QString> model = std::nullopt) {
    ChatMessage message(ChatRole::model, text);
    message.toolCalls = std::move(calls);
    message.model = std::move(model);
    return message;
}

QStringList toolNamesOf(const genkit::GenerateRequest &request) {
    QStringList names;
    for (const genkit::ToolDefinition &tool : request.tools)
        names.append(tool.name);
    return names;
}

// A request that does not start with a system message gives an empty string, so the checks for
// wanted text fail instead of reading the wrong message. Only the first content part is read, and
// it has to exist.
QString systemPromptOf(const genkit::GenerateRequest &request) {
    if (request.messages.empty() || request.messages.front().role != genkit::Role::system)
        return {};
    return request.messages.front().content.front().text;
}

std::vector<genkit::Role> rolesOf(const std::vector<genkit::Message> &messages) {
    std::vector<genkit::Role> roles;
    for (const genkit::Message &message : messages)
        roles.push_back(message.role);
    return roles;
}

// The closures that `inputs()` hands out hold `this`, so whatever is prepared from them must not
// outlive the fixture.
class PrepareAgentLoopTest : public ::testing::Test {
protected:
    // Writing the notes file is what puts the project folder inside the environment's root.
    // Thinking is set to medium so that a raised level can be told apart from it.
    PrepareAgentLoopTest() {
        project = env.root() + QStringLiteral("/project");
        env.writeFile(QStringLiteral("project/notes.txt"), "notes\n");
        settings.provider = AiProvider::anthropic;
        settings.thinking = ThinkingLevel::medium;
        chat.id = QStringLiteral("1700000000000000");
    }

    // Gives the least a reply can be prepared from: no folder, no tools, no messages, no sandbox
    // kind and empty optional callbacks. Each test adds just the parts it looks at. The settings
    // are copied here, so a test has to change them before it calls this.
    AgentLoopInputs inputs() {
        AgentLoopInputs in;
        in.settings = settings;
        in.orchestrator = orchestrator;
        in.model = llm::modelRefFor(settings.provider, settings.model());
        // The draft is always active, has no model id and ignores redraws, since these tests read
        // what was prepared and not the growing reply.
        in.draft = std::make_shared<ReplyDraft>(
            ChatMessage(ChatRole::model, QString()), [] { return true; }, std::nullopt, [](ReplyDraft &) {});
        in.hooks = std::make_shared<hooks::ReplyHooks>();
        in.cancel = std::make_shared<llm::CancelToken>();
        in.isActive = [] { return true; };
        in.isInterrupted = [] { return false; };
        // Reads `chat` when it is called and returns a copy, so a later change to the fixture's
        // chat would be seen.
        in.conversation = [this] { return std::optional<Conversation>(chat); };
        return in;
    }

    TestEnvironment env;
    QString project;
    AiSettings settings;
    Conversation chat;
    // No plugins are needed, because preparing a reply sends no request.
    std::shared_ptr<genkit::Genkit> orchestrator =
        std::make_shared<genkit::Genkit>(std::vector<std::shared_ptr<genkit::Plugin>>{});
};

// Fills in everything a project folder brings, then follows it into the tool list, the request
// messages, the system prompt, the permissions and the context of a single call.
TEST_F(PrepareAgentLoopTest, AFolderReplyOffersItsToolsWithTheSkillLastAndSaysItIsSandboxed) {
    AgentLoopInputs in = inputs();
    in.folder = project;
    in.tools.terminal = tools::defineRunTerminalCommandTool(*orchestrator, {});
    in.tools.fileTools = tools::defineFileTools(orchestrator->registry());
    in.tools.hasFiles = true;
    // No sandbox program given: the switch alone decides that commands are confined.
    in.sandboxKind = std::nullopt;

    Skill skill;
    skill.name = QStringLiteral("release");
    skill.description = QStringLiteral("Cuts a release.");
    skill.body = QStringLiteral("Tag, then push.");
    skill.folder = project + QStringLiteral("/.skills/release");
    // The same library is used again below to build the prompt section that is expected, so the
    // check does not depend on its wording.
    FolderSkills skills{tools::skillLibrary({skill}), {skill}};
    in.folderContext.skills = skills;
    in.folderContext.instructions = QStringLiteral("Write every commit message in the past tense.");
    in.folderContext.outputStyles = {};
    // This path has to come back among the sandbox's hidden paths when a command's context is
    // built.
    in.folderContext.deniedReadPaths = {project + QStringLiteral("/secrets")};

    ChatMessage question(ChatRole::user, QStringLiteral("Read the notes."));
    // One call uses a tool of this reply. The other is an answered `use_skill`, the only place
    // where `release` was loaded, which is why the runner is expected to know the skill before it
    // runs anything.
    ChatMessage ours =
        reply(QStringLiteral("Done."),
              {answeredCall("r1", "readFile", Json{{"path", "notes.txt"}}, Json{{"path", "notes.txt"}}),
               answeredCall("s1", "use_skill", Json{{"skillName", "release"}}, Json{{"output", "Tag, then push."}})});
    // The model name marks this reply as an outside agent's. Its call names `runTerminalCommand`,
    // which this reply does offer, so only the authorship can keep it from becoming a tool
    // message.
    ChatMessage outside =
        reply(QStringLiteral("Listed."),
              {answeredCall("c1", "runTerminalCommand", Json{{"command", "ls"}}, Json{{"output", "notes.txt"}})},
              QStringLiteral("Codex"));
    ChatMessage last(ChatRole::user, QStringLiteral("ultrathink about the release."));
    in.messages = {question, ours, outside, last};

    const PreparedAgentLoop prepared = prepareAgentLoop(in);

    ASSERT_TRUE(prepared.loop);
    // The comparison covers order as well as content. `use_skill` was not put into `in.tools`; it
    // comes from the folder's skills and has to follow the tools given there.
    EXPECT_EQ(toolNamesOf(prepared.request),
              (QStringList{"runTerminalCommand", "readFile", "writeFile", "editFile", "applyPatch", "use_skill"}));

    // Our reply's calls go as a request and a tool message; the outside agent's only as text.
    EXPECT_EQ(rolesOf(prepared.requestMessages),
              (std::vector<genkit::Role>{genkit::Role::user, genkit::Role::model, genkit::Role::tool,
                                         genkit::Role::model, genkit::Role::model, genkit::Role::user}));

    const QString prompt = systemPromptOf(prepared.request);
    EXPECT_TRUE(prompt.contains(QStringLiteral("Write every commit message in the past tense.")))
        << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Terminal commands run in a sandbox"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(tools::skillsPrompt(skills.library))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(project)) << prompt.toStdString();

    // "ultrathink" in the last question raises the thinking of every request of the reply.
    EXPECT_EQ(prepared.request.config, llm::chatModelConfig(settings, true, chat.id).value_or(Json::object()));
    // Shows that the flag makes a difference for these settings; without this, the equality above
    // could hold even if the word had been ignored.
    EXPECT_NE(prepared.request.config, llm::chatModelConfig(settings, false, chat.id).value_or(Json::object()));

    EXPECT_TRUE(prepared.runner->loadedSkills().contains(QStringLiteral("release")));
    EXPECT_TRUE(prepared.permissions->sandboxed);

    const ToolCall command = answeredCall("t1", "runTerminalCommand", Json{{"command", "ls"}}, nullptr);
    const genkit::ToolContext context = prepared.contextFor(command, {});
    // Stops the test here if the key is missing, because the lookup and the cast below need it.
    ASSERT_TRUE(context.contains(QString::fromLatin1(kCommandSandboxKey)));
    // `std::any_cast` throws unless the stored type matches exactly, so these lines also pin the
    // type kept under each key.
    const auto sandbox = std::any_cast<CommandSandbox>(context.at(QString::fromLatin1(kCommandSandboxKey)));
    EXPECT_FALSE(sandbox.network);
    EXPECT_TRUE(sandbox.hiddenPaths.contains(project + QStringLiteral("/secrets")));
    EXPECT_EQ(std::any_cast<QString>(context.at(QString::fromLatin1(kWorkingDirectoryKey))), project);

    // Every tool's schema is known, so a key the terminal tool does not take is refused outright.
    ToolCall stray = command;
    stray.request = Json{
        {"toolRequest", {{"ref", "t2"}, {"name", "runTerminalCommand"}, {"input", {{"command", "ls"}, {"cwd", "/"}}}}}};
    // Commands run without asking in this copy of the chat, so a refusal can only come from the
    // extra `cwd` key. The same chat must let the plain `ls` call through, which the second check
    // shows.
    Conversation running = chat;
    running.autoRunCommands = true;
    EXPECT_TRUE(std::holds_alternative<RefuseTool>(prepared.permissions->check(stray, &running)));
    EXPECT_FALSE(std::holds_alternative<RefuseTool>(prepared.permissions->check(command, &running)));
}

// The opposite case: nothing optional is given, and the preparation still has to yield a usable
// request and call context.
TEST_F(PrepareAgentLoopTest, AReplyWithoutFolderToolsOrSandboxSendsItsCallsAsText) {
    // Both settings are changed before `inputs()` copies them.
    settings.sandbox = false;
    settings.outputStyle = QStringLiteral("a style that went away");
    AgentLoopInputs in = inputs();
    // The reply holds a finished `readFile` call, but this reply offers no such tool, so the call
    // may not produce a tool message. The three messages stay three.
    in.messages = {
        ChatMessage(ChatRole::user, QStringLiteral("Hi.")),
        reply(QStringLiteral("Read it."), {answeredCall("r1", "readFile", Json{{"path", "a"}}, Json{{"path", "a"}})}),
        ChatMessage(ChatRole::user, QStringLiteral("Thanks."))};

    const PreparedAgentLoop prepared = prepareAgentLoop(in);

    EXPECT_TRUE(prepared.request.tools.empty());
    EXPECT_EQ(rolesOf(prepared.requestMessages),
              (std::vector<genkit::Role>{genkit::Role::user, genkit::Role::model, genkit::Role::user}));
    const QString prompt = systemPromptOf(prepared.request);
    EXPECT_FALSE(prompt.contains(QStringLiteral("sandbox"))) << prompt.toStdString();
    // A style that is gone falls back to the default, which keeps the plain instructions.
    EXPECT_TRUE(prompt.startsWith(baseInstructions().left(40))) << prompt.toStdString();
    EXPECT_FALSE(prepared.permissions->sandboxed);

    // With no folder there is no working directory to hand on, and with the switch off no sandbox,
    // but the timeout is set all the same.
    const genkit::ToolContext context =
        prepared.contextFor(answeredCall("t1", "runTerminalCommand", Json{{"command", "ls"}}, nullptr), {});
    EXPECT_FALSE(context.contains(QString::fromLatin1(kWorkingDirectoryKey)));
    EXPECT_FALSE(context.contains(QString::fromLatin1(kCommandSandboxKey)));
    EXPECT_TRUE(context.contains(QString::fromLatin1(kTimeoutSecondsKey)));
}

}  // namespace

// Runs the same chat twice, differing only in whether the last message carries a summary. While
// the `updateTodos` call is still among the sent messages, a reminder would repeat it; once a
// summary stands in for the earlier messages, the prompt has to carry the list.
TEST_F(PrepareAgentLoopTest, AnUnfinishedTaskListIsRemindedOnlyOnceASummaryHidesIt) {
    // Declared outside the loop so that the registry and its tools serve both runs.
    genkit::ToolRegistry registry;
    const permissions::ReplyToolList planTools = tools::definePlanTools(registry);
    const Json list{{"todos", Json::array({Json{{"content", "Read the code"}, {"status", "completed"}},
                                           Json{{"content", "Fix the bug"}, {"status", "in_progress"}}})}};
    for (const bool summarized : {false, true}) {
        SCOPED_TRACE(summarized ? "summarized" : "in view");
        AgentLoopInputs in = inputs();
        in.tools.planTools = planTools;
        ChatMessage later(ChatRole::user, QStringLiteral("Go on."));
        // The summary sits on the message after the task list call, so that call falls in the part
        // the summary replaces.
        if (summarized)
            later.contextSummary = ContextSummary{QStringLiteral("We read the code."), std::nullopt, std::nullopt};
        in.messages = {
            ChatMessage(ChatRole::user, QStringLiteral("Fix it.")),
            reply(QString(), {answeredCall("t1", "updateTodos", list, Json{{"total", 2}, {"completed", 1}})}), later};
        // The prepared reply is a temporary that is gone after this statement; the prompt is a
        // copy and stays valid.
        const QString prompt = systemPromptOf(prepareAgentLoop(std::move(in)).request);
        const QString reminder = QStringLiteral(
            "Your task list (from `updateTodos`) is:\n- [completed] Read the code\n- [in_progress] Fix the bug");
        // Comparing with `summarized` checks both directions: the reminder must be missing in the
        // first run and present in the second.
        EXPECT_EQ(prompt.contains(reminder), summarized) << prompt.toStdString();
    }
}
