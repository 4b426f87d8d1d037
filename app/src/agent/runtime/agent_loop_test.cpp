// Whole replies of the agent loop against a scripted model behind the loopback server, through the
// Chat Completions plug-in and the real HTTP chain, with real tools run by a small round runner.
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "agent/llm/gemini/gemini_model.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/model_test_support.h"
#include "agent/runtime/agent_loop.h"
#include "agent/runtime/agent_loop_test_support.h"
#include "testing/wait.h"

using namespace pelto;
using namespace pelto::runtime;
using namespace pelto::runtime::test_support;
using genkit::Message;
using genkit::Part;
using genkit::Role;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using namespace std::chrono_literals;
using Kind = AgentEvent::Kind;

namespace {

// Wraps a plain function as a tool. The handler has no co_await, so it answers without suspending,
// and it reads answer from the lambda's own captures, so the tool must outlive the call.
genkit::Tool toolOf(const QString &name, std::function<Json(const Json &)> answer) {
    return genkit::Tool{{name, name + QStringLiteral(" for tests"), Json{{"type", "object"}}},
                        [answer](Json input, genkit::ToolContext) -> QCoro::Task<Json> { co_return answer(input); }};
}

// A tool that answers only once the reply is cancelled, as a long command would.
genkit::Tool waitingTool() {
    // The result means nothing to the tests. What matters is that the coroutine stays suspended
    // until the token fires, which keeps a tool round open for as long as a test needs.
    return genkit::Tool{{"runTerminalCommand", "waits", Json()},
                        [](Json, genkit::ToolContext context) -> QCoro::Task<Json> {
                            // The cast must name the exact type stored under kCancelKey, a
                            // shared_ptr to the token; any other type makes any_cast throw. The
                            // local copy also keeps the token alive while the coroutine is
                            // suspended.
                            auto cancel = std::any_cast<std::shared_ptr<llm::CancelToken>>(context.at(kCancelKey));
                            // A signal emitted before the wait begins is not delivered later, so a
                            // token that is already cancelled has to skip the wait or the tool
                            // would hang.
                            if (!cancel->isCancelled()) {
                                auto stopped = qCoro(cancel.get(), &llm::CancelToken::cancelled);
                                co_await stopped;
                            }
                            co_return Json{{"error", "stopped"}};
                        }};
}

class AgentLoopTest : public ::testing::Test {
protected:
    AgentLoopTest() {
        // A positive size gives a text of exactly that many characters, for tests that need large
        // outputs; otherwise the text names the path.
        tools->define(toolOf("readFile", [](const Json &input) {
            const int size = input.value("size", 0);
            const Json given = input.value("path", Json());
            // The path may be a number, as in the clearing test, and get<QString> would not fit
            // it. Such a value is dumped as JSON instead, so path 3 gives "text of 3".
            const QString path = given.is_string() ? given.get<QString>() : QString::fromStdString(given.dump());
            return Json{{"content", size > 0 ? QString(size, u'x') : QStringLiteral("text of ") + path}};
        }));
        // The answer is the same whatever the input, so repeating a grep call also repeats its
        // result, which the repeated-call test depends on.
        tools->define(toolOf("grep", [](const Json &) { return Json{{"matches", Json::array({"a.cpp:1"})}}; }));
        tools->define(toolOf("editFile", [](const Json &) { return Json{{"ok", true}}; }));
        tools->define(waitingTool());
    }

    bool isActive() const { return active && !cancel->isCancelled(); }

    // The flag drops before the token fires, so code woken directly by the cancelled signal
    // already sees isActive() as false.
    void cancelReply() {
        active = false;
        cancel->cancel();
    }

    // Builds a setup from the fixture as it stands now. The draft pointer is copied here, so a
    // test that wants another draft must replace it before calling this. The callbacks hold the
    // fixture itself and read its state when called.
    AgentLoopSetup setup() {
        AgentLoopSetup s;
        s.draft = draft;
        s.runner = std::make_shared<RegistryRunner>(
            tools, [this] { return isActive(); }, cancel);
        // Only the system prompt goes into the base, since startRequestWith puts the base's
        // messages before the round's. The conversation itself comes from messages, so the system
        // prompt does not appear there.
        genkit::GenerateRequest base;
        base.messages = {Message{Role::system, {Part::makeText("You are terse.")}}};
        for (const auto &tool : tools->tools())
            base.tools.push_back(tool->definition);
        // The request, the tool runner and the loop share one token, so a single cancelReply()
        // reaches all three.
        base.cancel = cancel;
        s.startRequest = startRequestWith(scriptedModel(server), base);
        s.provider = AiProvider::openAICompatible;
        s.isActive = [this] { return isActive(); };
        s.whenCancelled = cancel;
        // A short fixed delay keeps tests with failures quick; a test about the wait itself
        // replaces it.
        s.retryDelay = [](int) { return 5ms; };
        s.maxToolTurns = 50;
        // The event is recorded before the test's own hook runs, and the hook is looked up on each
        // event, so it may be set after setup() as well.
        s.onEvent = [this](const AgentEvent &event) {
            events.push_back(event);
            if (onEvent)
                onEvent(event);
        };
        return s;
    }

    // Makes a new loop for each reply, as a loop runs once, and keeps it on the stack until the
    // task ends. The loop works on the fixture's messages, so a second run in the same test
    // continues the first exchange unless the test shortens the vector.
    AgentStop run(AgentLoopSetup s) {
        AgentLoop loop(std::move(s));
        return runTask(loop.run(messages), 20000);
    }

    // Drops the attempt numbers, so a retry notice and the event that clears it look the same
    // here. Tests that care compare the events themselves.
    std::vector<Kind> kinds() const {
        std::vector<Kind> result;
        for (const AgentEvent &event : events)
            result.push_back(event.kind);
        return result;
    }

    LoopbackHttpServer server;
    std::shared_ptr<genkit::ToolRegistry> tools = std::make_shared<genkit::ToolRegistry>();
    std::shared_ptr<llm::CancelToken> cancel = std::make_shared<llm::CancelToken>();
    bool active = true;
    int redraws = 0;
    // The callback reads active and cancel through isActive(), so both are declared above the
    // draft and are already initialized when it is built.
    std::shared_ptr<ReplyDraft> draft = std::make_shared<ReplyDraft>(
        ChatMessage(ChatRole::model, QString()), [this] { return isActive(); }, QStringLiteral("scripted"),
        [this](ReplyDraft &) { ++redraws; });
    // The one starting message. Tests that loop over cases return to it with messages.resize(1),
    // which drops whatever the previous run appended.
    std::vector<Message> messages = {Message{Role::user, {Part::makeText("Where is main?")}}};
    std::vector<AgentEvent> events;
    std::function<void(const AgentEvent &)> onEvent;
};

ScriptedAnswer callsAnswer(std::vector<ScriptedCall> calls, QString text = {}) {
    ScriptedAnswer answer;
    answer.text = std::move(text);
    answer.calls = std::move(calls);
    answer.finish = QStringLiteral("tool_calls");
    return answer;
}

// The finish reason decides how the loop goes on: "stop" ends the reply, while "length" marks it
// as cut off and leads to a continuation.
ScriptedAnswer textAnswer(QString text, QString finish = QStringLiteral("stop")) {
    ScriptedAnswer answer;
    answer.text = std::move(text);
    answer.finish = std::move(finish);
    return answer;
}

}  // namespace

TEST_F(AgentLoopTest, TwoToolsInOneRoundThenAnAnswer) {
    ScriptedAnswer first = callsAnswer(
        {{"c1", "readFile", Json{{"path", "main.cpp"}}}, {"c2", "grep", Json{{"pattern", "main"}}}}, "Let me look.");
    first.reasoning = "Two lookups.";
    first.pieceSize = 4;
    server.enqueue(answerOf(first));
    server.enqueue(answerOf(textAnswer("It is in main.cpp.")));

    EXPECT_EQ(run(setup()), AgentStop::answered);

    // Even a round without failures reports requestRetrying twice. Both events carry no attempt,
    // which the loop below checks, so they clear the indicator rather than show a retry.
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::roundStarted, Kind::requestRetrying, Kind::requestRetrying,
                                          Kind::modelResponded, Kind::toolRoundStarted, Kind::toolRoundFinished,
                                          Kind::roundStarted, Kind::requestRetrying, Kind::requestRetrying,
                                          Kind::modelResponded, Kind::agentStopped}));
    for (const AgentEvent &event : events)
        EXPECT_FALSE(event.attempt);

    EXPECT_EQ(draft->text(), "Let me look.\n\nIt is in main.cpp.");
    ASSERT_EQ(draft->toolCalls().size(), 2u);
    EXPECT_EQ(draft->toolCalls()[0].output, Json({{"content", "text of main.cpp"}}));
    EXPECT_EQ(draft->toolCalls()[1].output, Json({{"matches", {"a.cpp:1"}}}));
    // The offset is the length of the text written before the call: "Let me look." has 12
    // characters. Rounds count from 0.
    EXPECT_EQ(draft->toolCalls()[0].offset, 12);
    EXPECT_EQ(draft->toolCalls()[1].round, 0);
    ASSERT_EQ(draft->reasoning().size(), 1u);
    EXPECT_EQ(draft->reasoning()[0].text, "Two lookups.");
    // Usage adds up over the reply's two requests, 200 prompt tokens in all, while the context
    // size below stays that of a single request, 100.
    EXPECT_EQ(draft->usage(), (TokenUsage{200, 20, 0, 0}));
    EXPECT_EQ(draft->contextTokens(), 100);

    // The exchange as sent: the model's message with both requests, then one tool message.
    ASSERT_EQ(messages.size(), 3u);
    // The three messages are the user's, the model's with its calls, and the tool results. The
    // final answer lives in the draft and is not appended here.
    EXPECT_EQ(messages[1].role, Role::model);
    EXPECT_EQ(messages[2].role, Role::tool);
    ASSERT_EQ(messages[2].content.size(), 2u);
    EXPECT_EQ(messages[2].content[1].ref, "c2");

    const std::vector<Json> bodies = sentBodies(server);
    ASSERT_EQ(bodies.size(), 2u);
    // The single tool message becomes two on the wire, one per call id, so the order is system,
    // user, assistant, tool c1, tool c2.
    const Json &second = bodies[1]["messages"];
    EXPECT_EQ(second[0]["role"], "system");
    EXPECT_EQ(second[2]["role"], "assistant");
    EXPECT_EQ(second[2]["tool_calls"].size(), 2u);
    EXPECT_EQ(second[3]["tool_call_id"], "c1");
    EXPECT_EQ(second[4]["tool_call_id"], "c2");
    EXPECT_EQ(bodies[0]["tools"].size(), 4u);
}

TEST_F(AgentLoopTest, CancellingEndsATurnAtOnce) {
    // During a tool round: the command waits until the reply is cancelled.
    server.enqueue(answerOf(callsAnswer({{"c1", "runTerminalCommand", Json{{"command", "sleep 600"}}}})));
    // The short timer lets the tool round get under way before the cancel, so the command is
    // already waiting when the token fires.
    onEvent = [this](const AgentEvent &event) {
        if (event.kind == Kind::toolRoundStarted)
            QTimer::singleShot(20, [this] { cancelReply(); });
    };
    EXPECT_EQ(run(setup()), AgentStop::cancelled);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(kinds().back(), Kind::agentStopped);
    // The tool does answer once it is cancelled, but that late result must not reach the draft:
    // the call stays without output.
    EXPECT_FALSE(draft->toolCalls()[0].output);
}

TEST_F(AgentLoopTest, CancellingDuringARetryWaitEndsAtOnce) {
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"Overloaded"}})", 503));
    AgentLoopSetup s = setup();
    // With a ten-minute delay the test can finish in time only if cancelling cuts the wait short.
    s.retryDelay = [](int) { return std::chrono::milliseconds(10min); };
    onEvent = [this](const AgentEvent &event) {
        // The attempt tells a real retry wait from the clearing event of the same kind, which has
        // none.
        if (event.kind == Kind::requestRetrying && event.attempt)
            QTimer::singleShot(20, [this] { cancelReply(); });
    };
    EXPECT_EQ(run(std::move(s)), AgentStop::cancelled);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(events[1], (AgentEvent{Kind::requestRetrying, 1}));
}

TEST_F(AgentLoopTest, RetriesBeforeTheFirstChunkAndClearsTheIndicator) {
    // Both failures arrive before any chunk, so they can be retried without leaving half a reply
    // in the draft. The second also carries its own delay in a header.
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"Overloaded"}})", 503));
    server.enqueue(
        ScriptedResponse::json(R"({"error":{"message":"Overloaded"}})", 503).withHeader("retry-after-ms", "1"));
    server.enqueue(answerOf(textAnswer("Fine.")));
    EXPECT_EQ(run(setup()), AgentStop::answered);
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(events[1], (AgentEvent{Kind::requestRetrying, 1}));
    EXPECT_EQ(events[2], (AgentEvent{Kind::requestRetrying, 2}));
    // An event without an attempt takes the retry indicator down once the third request gets
    // through.
    EXPECT_EQ(events[3], (AgentEvent{Kind::requestRetrying, std::nullopt}));
    EXPECT_EQ(draft->text(), "Fine.");

    // A failure that is not passing reaches the caller, without a stop event.
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"Bad key"}})", 401));
    // Without this, the last event checked below could be the agentStopped left by the first run.
    events.clear();
    AgentLoop loop(setup());
    EXPECT_THROW(runTask(loop.run(messages)), genkit::ModelError);
    EXPECT_NE(kinds().back(), Kind::agentStopped);
}

TEST_F(AgentLoopTest, APromptTheProviderBlockedFailsTheReply) {
    server.enqueue(ScriptedResponse::sse({llm::test_support::recordedStream("gemini_blocked_prompt_stream.sse")}));
    llm::GeminiPlugin gemini{{"AIza-test", server.baseUrl() + "/v1beta", std::make_shared<llm::NetworkHttpClient>()}};
    AgentLoopSetup s = setup();
    // This replaces the scripted model with the Gemini plug-in, still pointed at the loopback
    // server. The provider below has to change with it, as it decides how token usage is read.
    s.startRequest = startRequestWith(gemini.resolveModel("gemini-2.5-pro"), genkit::GenerateRequest{});
    s.provider = AiProvider::gemini;
    AgentLoop loop(std::move(s));
    const std::optional<genkit::ModelError> error =
        llm::test_support::as<genkit::ModelError>(llm::test_support::failureWithin(loop.run(messages)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Gemini blocked the prompt (PROHIBITED_CONTENT).");
    // One request shows that a blocked prompt counts as a lasting failure and is not retried.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(draft->text(), "");
    EXPECT_NE(kinds().back(), Kind::agentStopped);
}

TEST_F(AgentLoopTest, OutputLimitContinuations) {
    struct Case {
        const char *name;
        bool withCalls;
        AgentStop stop;
    };
    for (const Case &c :
         {Case{"cut text", false, AgentStop::answered}, Case{"cut calls", true, AgentStop::outputLimit}}) {
        SCOPED_TRACE(c.name);
        // A server per case keeps the request count and the recorded bodies of one case out of the
        // next.
        LoopbackHttpServer own;
        for (int i = 0; i < 4; ++i) {
            ScriptedAnswer cut = textAnswer(QStringLiteral("part%1 ").arg(i), QStringLiteral("length"));
            if (c.withCalls)
                cut.calls = {{"c1", "readFile", Json{{"path", "big.txt"}}}};
            own.enqueue(answerOf(cut));
        }
        messages.resize(1);
        events.clear();
        // A fresh draft drops the previous case's text. It must be in place before setup() copies
        // the pointer.
        draft = std::make_shared<ReplyDraft>(
            ChatMessage(ChatRole::model, QString()), [] { return true; }, std::nullopt, [](ReplyDraft &) {});
        AgentLoopSetup s = setup();
        s.startRequest = startRequestWith(scriptedModel(own), genkit::GenerateRequest{});
        EXPECT_EQ(run(std::move(s)), c.stop);
        // The first request plus three continuations. The fourth cut ends the reply, as answered
        // when there is usable text and as outputLimit when it was a tool call that kept being
        // cut.
        EXPECT_EQ(own.requests().size(), 4);
        // A cut text resumes without a blank line; cut calls are never run.
        EXPECT_EQ(draft->text(), c.withCalls ? "part0 \n\npart1 \n\npart2 \n\npart3 " : "part0 part1 part2 part3 ");
        EXPECT_TRUE(draft->toolCalls().empty());
        const Json last = sentBodies(own).back()["messages"];
        // With an empty base there is no system message, so the count is the user's message plus
        // three pairs of cut reply and continuation prompt: 1 + 3 * 2 = 7. The fourth cut part
        // comes after this request.
        ASSERT_EQ(last.size(), 7u);
        // The cut reply goes back as plain text in both cases. Cut calls are left out, since a
        // call sent without a result would break the exchange.
        EXPECT_EQ(last[1], Json({{"role", "assistant"}, {"content", "part0 "}}));
        // The content can be a plain string or a list of text parts, so both forms are read.
        const std::string prompt = last[6]["content"].is_string() ? last[6]["content"].get<std::string>()
                                                                  : last[6]["content"][0]["text"].get<std::string>();
        EXPECT_EQ(prompt.starts_with("Your reply hit the output token limit while you were writing a tool call"),
                  c.withCalls);
    }
}

TEST_F(AgentLoopTest, ToolTurnLimitCountsContinuations) {
    struct Case {
        int maxToolTurns;
        bool cutFirst;
        int requests;
    };
    // In the middle case the cut reply uses up one of the two turns, so the first tool round
    // already reaches the limit at request 2. Otherwise each request is one tool round.
    for (const Case &c : {Case{1, false, 1}, Case{2, true, 2}, Case{3, false, 3}}) {
        SCOPED_TRACE(c.maxToolTurns);
        LoopbackHttpServer own;
        if (c.cutFirst)
            own.enqueue(answerOf(textAnswer("cut", QStringLiteral("length"))));
        // More answers are queued than any case uses, so it is the limit that ends the reply and
        // not an empty queue. The changing pattern keeps the calls distinct.
        for (int i = 0; i < 5; ++i)
            own.enqueue(answerOf(callsAnswer({{QStringLiteral("c%1").arg(i), "grep", Json{{"pattern", i}}}})));
        messages.resize(1);
        AgentLoopSetup s = setup();
        s.maxToolTurns = c.maxToolTurns;
        s.startRequest = startRequestWith(scriptedModel(own), genkit::GenerateRequest{});
        EXPECT_EQ(run(std::move(s)), AgentStop::toolTurnLimit);
        EXPECT_EQ(own.requests().size(), c.requests);
    }
}

TEST_F(AgentLoopTest, AwaitingUserComesBeforeInterruptionAndLimits) {
    server.enqueue(answerOf(callsAnswer({{"c1", "grep", Json{{"pattern", "x"}}}})));
    AgentLoopSetup s = setup();
    s.maxToolTurns = 1;
    s.isInterrupted = [] { return true; };
    s.awaitingUser.isAskedQuestion = [](const ToolCall &call) { return call.name() == "grep"; };
    // Three reasons to stop hold at once here: the asked question, the interruption and the turn
    // limit of 1. The setup is passed by copy, so it can be changed and reused for the next run.
    EXPECT_EQ(run(s), AgentStop::awaitingUser);

    server.enqueue(answerOf(callsAnswer({{"c2", "grep", Json{{"pattern", "x"}}}})));
    // With the question test gone, interruption and the turn limit are left, and interruption
    // wins.
    s.awaitingUser = {};
    EXPECT_EQ(run(s), AgentStop::interrupted);

    server.enqueue(answerOf(callsAnswer({{"c3", "grep", Json{{"pattern", "x"}}}})));
    s.isInterrupted = {};
    // The turn limit has to be raised as well, or it would compete with the spend limit this run
    // is about.
    s.maxToolTurns = 50;
    s.overSpendLimit = [] { return true; };
    EXPECT_EQ(run(s), AgentStop::spendLimit);
}

TEST_F(AgentLoopTest, ThirdIdenticalCallGetsANoteAndANewEditResetsTheCount) {
    const ScriptedCall grep{"g", "grep", Json{{"pattern", "main"}}};
    const ScriptedCall edit{"e", "editFile", Json{{"path", "a.cpp"}, {"old", "x"}, {"new", "y"}}};
    // grep, grep, edit (new change: counts reset), grep, grep, edit again (not new), grep.
    for (const ScriptedCall &call : {grep, grep, edit, grep, grep, edit, grep})
        server.enqueue(answerOf(callsAnswer({call})));
    server.enqueue(answerOf(textAnswer("Done.")));
    EXPECT_EQ(run(setup()), AgentStop::answered);

    std::vector<bool> noted;
    for (const ToolCall &call : draft->toolCalls())
        noted.push_back(call.output->contains("repeatedCall"));
    // Counting grep gives 1, 2, reset, 1, 2, then 3 at the last call, because the second,
    // identical edit resets nothing. That edit has itself been made only twice, so it gets no
    // note.
    EXPECT_EQ(noted, (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(draft->toolCalls().back().output->at("repeatedCall"),
              "You have made this exact call 3 times in this reply and got the same result each time. Repeating it "
              "won't change the result: use what it returned, try another approach, or ask the user.");
    // The model reads the note with the result.
    const Json last = sentBodies(server).back()["messages"];
    EXPECT_NE(last.back()["content"].get<std::string>().find("repeatedCall"), std::string::npos);
}

TEST_F(AgentLoopTest, OldOutputsAreClearedOnlyWhenThatSavesEnough) {
    struct Case {
        int size;  // characters of each early output
        bool cleared;
    };
    // Four early outputs of 3000 tokens save 12,000; of 2250 tokens only 9,000.
    for (const Case &c : {Case{12000, true}, Case{9000, false}}) {
        SCOPED_TRACE(c.size);
        LoopbackHttpServer own;
        std::vector<ScriptedCall> early, late;
        // The 15 characters leave room for the JSON around the text: {"content":""} takes 14, so a
        // size of 12000 gives an output of 11,999 characters, about 3000 tokens at four characters
        // each.
        for (int i = 0; i < 4; ++i)
            early.push_back({QStringLiteral("e%1").arg(i), "readFile", Json{{"size", c.size - 15}}});
        // Six short calls follow, so the four early outputs are the oldest of ten and the ones
        // that can be cleared.
        for (int i = 0; i < 6; ++i)
            late.push_back({QStringLiteral("l%1").arg(i), "readFile", Json{{"path", i}}});
        own.enqueue(answerOf(callsAnswer(early)));
        // The second request carries the early outputs, as its prompt count says.
        ScriptedAnswer second = callsAnswer(late);
        // This is above the clearOutputsAt of 1000 in both cases, so the difference between them
        // comes from the saving alone.
        second.promptTokens = 12500;
        own.enqueue(answerOf(second));
        own.enqueue(answerOf(textAnswer("Read them.")));
        messages.resize(1);
        events.clear();
        draft = std::make_shared<ReplyDraft>(
            ChatMessage(ChatRole::model, QString()), [] { return true; }, std::nullopt, [](ReplyDraft &) {});
        AgentLoopSetup s = setup();
        s.clearOutputsAt = 1000;
        s.startRequest = startRequestWith(scriptedModel(own), genkit::GenerateRequest{});
        EXPECT_EQ(run(std::move(s)), AgentStop::answered);

        const auto &calls = draft->toolCalls();
        ASSERT_EQ(calls.size(), 10u);
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i].outputCleared, c.cleared && i < 4) << i;
        const std::vector<Kind> seen = kinds();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), Kind::toolOutputsCleared), c.cleared ? 1 : 0);
        // The first round's tool message was rebuilt in place with the notice.
        ASSERT_EQ(messages.size(), 5u);
        // The messages are user, model, tool, model, tool, so index 2 holds the early outputs.
        const Json firstOutput = messages[2].content[0].output;
        EXPECT_EQ(firstOutput == Json(ToolCall::clearedOutputText), c.cleared);
        // Clearing happens before the third request is built, so the notice must also show in what
        // that request sent.
        const Json sent = sentBodies(own).back()["messages"];
        EXPECT_EQ(sent[2]["content"].get<std::string>().find("cleared to save context") != std::string::npos,
                  c.cleared);
    }
}

TEST_F(AgentLoopTest, AFastStreamRedrawsAtMostEvery50Milliseconds) {
    ScriptedAnswer fast = textAnswer(QString(400, u'a'));
    fast.pieceSize = 1;
    // Chunks arrive far faster than the redraw interval, so most of them must share a redraw.
    fast.delayMs = 1;
    server.enqueue(answerOf(fast));
    QElapsedTimer clock;
    std::vector<qint64> shownAt;
    bool streaming = false;
    draft = std::make_shared<ReplyDraft>(
        ChatMessage(ChatRole::model, QString()), [] { return true; }, std::nullopt,
        [&](ReplyDraft &) {
            // Redraws outside the stream are left out, as they are not held to the interval. The
            // clock is started together with the flag, so it is running whenever it is read here.
            if (streaming)
                shownAt.push_back(clock.elapsed());
        });
    onEvent = [&](const AgentEvent &event) {
        if (event.kind == Kind::roundStarted) {
            streaming = true;
            clock.start();
        }
        if (event.kind == Kind::modelResponded)
            streaming = false;
    };
    EXPECT_EQ(run(setup()), AgentStop::answered);
    EXPECT_EQ(draft->text(), QString(400, u'a'));
    // Two redraws at least are needed for a span, and front() and back() need a vector that is not
    // empty.
    ASSERT_GE(shownAt.size(), 2u);
    // One redraw per 50 ms at most, plus the first chunk's and the round end's, which come at once.
    const qint64 span = shownAt.back() - shownAt.front();
    // For example, a span of 430 ms allows 430 / 50 + 3 = 11 redraws, against 400 chunks.
    EXPECT_LE(qint64(shownAt.size()), span / 50 + 3) << "span " << span << " ms";
}
