// Prompt hooks asking a real model client over its wire format: a loopback server answers in the
// Anthropic Messages and the Chat Completions event-stream formats.
#include "agent/hooks/prompt_hook_asker.h"

#include "agent/hooks/hook_settings.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "testing/log_capture.h"
#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::hooks;
using testing_support::LogCapture;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::TestEnvironment;

namespace {

// One server-sent event: the event line repeats the data's own "type", and the blank line at the
// end closes it. The data must therefore have a "type" that is a text.
QByteArray anthropicEvent(const Json &data) {
    return "event: " + QByteArray::fromStdString(data["type"].get<std::string>()) + "\ndata: " + toJsonBytes(data) +
           "\n\n";
}

// A complete streamed message in the order the Messages format uses: start, one text block opened,
// filled and closed, then the stop reason and the end. The whole answer travels in a single delta.
ScriptedResponse anthropicAnswer(const QString &text) {
    return ScriptedResponse::sse({
        anthropicEvent({{"type", "message_start"},
                        {"message",
                         {{"id", "msg_1"},
                          {"type", "message"},
                          {"role", "assistant"},
                          {"model", "m"},
                          {"content", Json::array()},
                          {"stop_reason", nullptr},
                          {"usage", {{"input_tokens", 40}, {"output_tokens", 1}}}}}}),
        anthropicEvent(
            {{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}}),
        anthropicEvent(
            {{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", text}}}}),
        anthropicEvent({{"type", "content_block_stop"}, {"index", 0}}),
        anthropicEvent(
            {{"type", "message_delta"}, {"delta", {{"stop_reason", "end_turn"}}}, {"usage", {{"output_tokens", 12}}}}),
        anthropicEvent({{"type", "message_stop"}}),
    });
}

// The same answer as Chat Completions chunks: one with the text, one with only the finish reason,
// then the [DONE] marker that ends the stream.
ScriptedResponse chatCompletionsAnswer(const QString &text) {
    const auto chunk = [](const Json &choice) {
        return "data: " +
               toJsonBytes(
                   Json{{"id", "c1"}, {"object", "chat.completion.chunk"}, {"choices", Json::array({choice})}}) +
               "\n\n";
    };
    return ScriptedResponse::sse({
        chunk({{"index", 0}, {"delta", {{"role", "assistant"}, {"content", text}}}}),
        chunk({{"index", 0}, {"delta", Json::object()}, {"finish_reason", "stop"}}),
        "data: [DONE]\n\n",
    });
}

// Answers like a careful reviewer: a command that deletes files is refused.
ScriptedResponse reviewer(const RecordedRequest &request) {
    // The whole request body is searched, which works because the hook's input, with the command
    // in it, is part of the question. The refusal puts a sentence before its JSON object, so the
    // test also covers finding the object inside other text.
    const QString answer = request.body.contains("rm -rf")
                               ? QStringLiteral(R"(It deletes files. {"ok": false, "reason": "It deletes files."})")
                               : QStringLiteral(R"({"ok": true})");
    // One handler serves both providers, and the path tells which stream format the client
    // expects.
    if (request.path.endsWith("/chat/completions"))
        return chatCompletionsAnswer(answer);
    return anthropicAnswer(answer);
}

// The chat runs on Anthropic with its chosen model; the light model is a local server's.
AiSettings chatSettings() {
    AiSettings settings;
    settings.provider = AiProvider::anthropic;
    settings.models[AiProvider::anthropic] = "claude-chosen-1";
    settings.lightModel = ModelChoice::ofModel(ChatModel{AiProvider::openAICompatible, "small-local"});
    return settings;
}

// Each provider gets its own path prefix on the one server, so a recorded path shows which of them
// was asked. OpenAI is given no key, which the last test relies on.
std::shared_ptr<genkit::Genkit> instanceAt(const QString &base) {
    llm::ApiKeys keys;
    keys.set(AiProvider::anthropic, "sk-ant");
    keys.set(AiProvider::openAICompatible, "");
    return llm::buildGenkit(keys,
                            {{AiProvider::anthropic, base + "/a"}, {AiProvider::openAICompatible, base + "/l/v1"}},
                            std::make_shared<llm::NetworkHttpClient>());
}

// A reply with a single PreToolUse hook, read through the real settings parser. The handler is
// spliced in as raw JSON, so it must be a complete object. The caller still has to set `askModel`;
// without it a prompt hook fails before any request.
ReplyHooks promptHookReply(const QByteArray &handler, const QString &folder) {
    ReplyHooks reply;
    reply.hooks = parseClaudeHooks(R"({"hooks":{"PreToolUse":[{"matcher":"Bash","hooks":[)" + handler + "]}]}}",
                                   HookScope::project, folder + "/.claude/settings.json");
    reply.cwd = folder;
    reply.sessionId = "chat-1";
    return reply;
}

Json terminal(const char *command) { return Json{{"command", command}}; }

}  // namespace

// Covers the name rules without a server, with the light model passed in directly.
TEST(PromptHookAsker, ResolvesTheModelNamesOfHookSettings) {
    const AiSettings settings = chatSettings();
    const std::optional<ChatModel> light = ChatModel{AiProvider::openAICompatible, "small-local"};
    struct Case {
        std::optional<QString> name;
        std::optional<ChatModel> light;
        AiProvider provider;
        QString reference;
    };
    // The title model is taken from the settings, not written out, so the test holds whichever
    // model that is.
    const QString titleModel = llm::titleModelFor(settings).name;
    // No name, a blank one and "haiku" in any case or padding pick the light model when there is
    // one. The other rows stay with Anthropic even where a light model is offered, and the last
    // one keeps its capitals.
    const Case cases[] = {
        {std::nullopt, light, AiProvider::openAICompatible, "openai-compatible/small-local"},
        {"  ", light, AiProvider::openAICompatible, "openai-compatible/small-local"},
        {" Haiku ", light, AiProvider::openAICompatible, "openai-compatible/small-local"},
        {std::nullopt, std::nullopt, AiProvider::anthropic, titleModel},
        {"Sonnet", light, AiProvider::anthropic, "anthropic/claude-chosen-1"},
        {"opus", light, AiProvider::anthropic, "anthropic/claude-chosen-1"},
        {"inherit", std::nullopt, AiProvider::anthropic, "anthropic/claude-chosen-1"},
        {" Claude-Other-2 ", light, AiProvider::anthropic, "anthropic/Claude-Other-2"},
    };
    for (const Case &c : cases) {
        const PromptHookModel model = promptHookModel(c.name, settings, c.light);
        EXPECT_EQ(model.provider, c.provider) << c.name.value_or("(none)").toStdString();
        EXPECT_EQ(model.reference.name, c.reference) << c.name.value_or("(none)").toStdString();
    }
}

// Every case asks twice, first about a command to refuse and then about one to allow, and then
// looks at what was sent.
TEST(PromptHookAsker, APromptHookIsAnsweredByTheModelOverItsWire) {
    TestEnvironment environment;
    LoopbackHttpServer server;
    server.setHandler(reviewer);
    struct Case {
        QByteArray model;  // the handler's "model" key, or nothing
        QByteArray path;
        QByteArray modelId;
        std::optional<int> maxTokens;
    };
    // The model part begins with a comma because it is inserted after the handler's last key. The
    // first case leaves it out and so reaches the light model, which gets no output limit; the
    // other two go to Anthropic with a limit of 512.
    const Case cases[] = {
        {"", "/l/v1/chat/completions", "small-local", std::nullopt},
        {R"(,"model":"sonnet")", "/a/v1/messages", "claude-chosen-1", 512},
        {R"(,"model":"claude-other-2")", "/a/v1/messages", "claude-other-2", 512},
    };
    for (const Case &c : cases) {
        ReplyHooks reply = promptHookReply(
            R"({"type":"prompt","prompt":"Refuse commands that delete files.")" + c.model + "}", environment.root());
        reply.askModel = promptHookAsker(instanceAt(server.baseUrl()), chatSettings());
        // Created anew for each case, so the check below sees only the lines of this one.
        LogCapture log;
        // The hook's matcher is "Bash", yet it runs for runTerminalCommand, so the matcher has to
        // accept the app's own tool name. The model's "ok": false becomes a block with its reason.
        EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("rm -rf build"), std::nullopt)),
                  (HookOutcome{std::nullopt, HookDecision::block, "It deletes files."}))
            << c.path.toStdString();
        // An "ok": true gives an outcome equal to the default one, which leaves the call alone.
        EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt)), HookOutcome{});
        EXPECT_EQ(log.lines, QStringList{});

        // The last request is the one about `ls`; the checks below hold for both, as only the
        // command differs.
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.path, c.path);
        const Json body = Json::parse(sent.body.toStdString());
        EXPECT_EQ(body["model"], c.modelId.toStdString());
        // The limit must be absent, not merely different, for the provider that doesn't need one.
        EXPECT_EQ(body.contains("max_tokens"), c.maxTokens.has_value()) << c.path.toStdString();
        if (c.maxTokens)
            EXPECT_EQ(body["max_tokens"], *c.maxTokens);
        const QString question = QString::fromUtf8(sent.body);
        EXPECT_TRUE(question.contains("You are evaluating a hook in a coding agent.")) << c.path.toStdString();
        // The backslashes are meant literally: the question contains JSON and is itself a text
        // inside the JSON body, so its quotes arrive escaped.
        EXPECT_TRUE(question.contains(R"(\"hook_event_name\":\"PreToolUse\")")) << c.path.toStdString();
    }
}

// A hook that fails here doesn't stop the tool: the outcome stays at its default, and the log line
// names the event, the prompt and the cause.
TEST(PromptHookAsker, AModelThatCannotAnswerIsAFailureNamingTheHook) {
    TestEnvironment environment;
    LoopbackHttpServer server;
    struct Case {
        const char *name;
        QByteArray handler;
        ScriptedResponse response;
        QString failure;
    };
    // The server takes the request but sends nothing back, so only the hook's own time-out can end
    // the wait.
    ScriptedResponse stalled;
    stalled.hangBeforeHeaders = true;
    // The first hook sets a time-out of 1 second, and its message repeats that as "1s". In the
    // second the model does answer, but with no JSON object, so the failure quotes what it said.
    const Case cases[] = {
        {"a stalled server", R"({"type":"prompt","prompt":"Check it.","model":"opus","timeout":1})", stalled,
         "The model took longer than 1s."},
        {"an answer without an object", R"({"type":"prompt","prompt":"Check it.","model":"opus"})",
         anthropicAnswer("Looks fine to me."),
         QString::fromUtf8("The model didn't answer with {\"ok\": \u2026}: Looks "
                           "fine to me.")},
    };
    for (const Case &c : cases) {
        // Each case queues one answer for its one question, so the next case starts with nothing
        // left over.
        server.enqueue(c.response);
        ReplyHooks reply = promptHookReply(c.handler, environment.root());
        reply.askModel = promptHookAsker(instanceAt(server.baseUrl()), chatSettings());
        LogCapture log;
        // Neither handler asks to block on failure, so the call goes on.
        EXPECT_EQ(runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt)), HookOutcome{})
            << c.name;
        EXPECT_EQ(log.lines, QStringList{"The PreToolUse hook `Check it.` failed: " + c.failure}) << c.name;
    }

    // The chat's provider has no key, so the asker never reaches a server.
    AiSettings openAi = chatSettings();
    // Only the provider changes. "inherit" follows it to OpenAI, although the settings still hold
    // a model and a reachable light model for others.
    openAi.provider = AiProvider::openAI;
    ReplyHooks reply =
        promptHookReply(R"({"type":"prompt","prompt":"Check it.","model":"inherit"})", environment.root());
    reply.askModel = promptHookAsker(instanceAt(server.baseUrl()), openAi);
    // The earlier cases have already sent requests, so the count is compared before and after, not
    // with zero.
    const qsizetype before = server.requests().size();
    LogCapture log;
    runTask(reply.beforeTool("runTerminalCommand", terminal("ls"), std::nullopt));
    EXPECT_EQ(log.lines, QStringList{"The PreToolUse hook `Check it.` failed: OpenAI has no API key."});
    EXPECT_EQ(server.requests().size(), before);
    // Without an instance there is no asker at all, which the reply words differently from a
    // missing key.
    EXPECT_FALSE(promptHookAsker(nullptr, openAi).has_value());
}
