// The Chat Completions plug-in: request bodies, the assembly of streamed answers, and whole calls
// against a loopback server speaking the format the way a local model server does.
#include <gtest/gtest.h>

#include "agent/llm/chat_completions/chat_completion_stream.h"
#include "agent/llm/chat_completions/chat_completions_model.h"
#include "agent/llm/chat_completions/chat_completions_request.h"
#include "agent/llm/chat_http_client.h"
#include "agent/llm/generate_with_retries.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/http/secret_transport.h"
#include "agent/llm/model_test_support.h"
#include "agent/llm/retry_policy.h"
#include "testing/loopback_http_server.h"

using namespace pelto::llm;
using namespace pelto::llm::test_support;
using namespace pelto::genkit;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using namespace std::chrono_literals;

namespace {

// Frames a JSON text as one server-sent event: a `data:` line, then the blank line that ends the
// event.
QByteArray dataEvent(const char *json) { return QByteArray("data: ") + json + "\n\n"; }

// Calls the builder with a fixed model id. Leaving the effort out gives a body without a reasoning
// key in either form.
Json bodyFor(const GenerateRequest &request, std::optional<QString> effort = std::nullopt,
             ReasoningForm form = ReasoningForm::flatEffort) {
    return chatCompletionsRequest("local-model", request, ChatCompletionsOptions{effort}, form);
}

// Builds a body from messages alone and returns just its `messages` array, so the cases compare
// nothing else.
Json messagesFor(std::vector<Message> messages) {
    GenerateRequest request;
    request.messages = std::move(messages);
    return bodyFor(request)["messages"];
}

// Ties the shared helper to `ChatCompletionStream`, so the tests below can read both the chunks
// passed on and the final response without a server.
Assembled assemble(const std::vector<const char *> &events) {
    return test_support::assemble<ChatCompletionStream>(events);
}

// The common request of these tests. It holds two turns, so the user's text is `messages[1]`, and
// the non-ASCII city name shows whether UTF-8 survives the way to the server.
GenerateRequest weatherRequest() {
    GenerateRequest request;
    request.messages = {Message{Role::system, {Part::makeText("You are terse.")}},
                        Message{Role::user, {Part::makeText("Weather in Zürich?")}}};
    // The schema lists `properties` before `type`, which lets the body test see that the request
    // puts `type` first.
    request.tools = {ToolDefinition{"get_weather", "Current weather of a place",
                                    Json::parse(R"({"properties":{"location":{"type":"string"}},"type":"object"})")}};
    request.toolChoice = "auto";
    return request;
}

}  // namespace

// Collects the keys by walking the body, so the test fails when a key is added, is missing or
// moves to another place.
TEST(ChatCompletionsRequest, BodyKeysInOrderWithEachReasoningForm) {
    GenerateRequest request = weatherRequest();
    const Json flat = bodyFor(request, "high", ReasoningForm::flatEffort);
    std::vector<std::string> keys;
    for (const auto &item : flat.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "stream", "stream_options", "reasoning_effort",
                                              "tools", "tool_choice"}));
    EXPECT_EQ(flat["reasoning_effort"], "high");
    EXPECT_EQ(flat["stream_options"], Json({{"include_usage", true}}));
    // The schema's own `type` keeps its place first; the rest follows in the schema's order.
    EXPECT_EQ(flat["tools"][0].dump(),
              R"({"type":"function","function":{"name":"get_weather","description":"Current weather of a place",)"
              R"("parameters":{"type":"object","properties":{"location":{"type":"string"}}}}})");
    EXPECT_EQ(flat["tool_choice"], "auto");

    // The same effort now goes into a nested object, and the flat key must be gone: a body carries
    // one form, not both.
    const Json object = bodyFor(request, "high", ReasoningForm::effortObject);
    EXPECT_EQ(object["reasoning"], Json({{"effort", "high"}}));
    EXPECT_FALSE(object.contains("reasoning_effort"));

    // `toolChoice` is still set to `auto` at this point. Without tools it must stay out of the
    // body together with `tools`.
    request.tools.clear();
    const Json plain = bodyFor(request);
    for (const char *absent : {"reasoning", "reasoning_effort", "tools", "tool_choice"})
        EXPECT_FALSE(plain.contains(absent)) << absent;
}

// Each case is the parts of one user message. The expected content is JSON text: a quoted string
// when all parts are text, a list as soon as one is not.
TEST(ChatCompletionsRequest, UserContentTextImagesAndLeftOutMedia) {
    struct Case {
        const char *what;
        std::vector<Part> parts;
        const char *content;
    };
    const Case cases[] = {
        {"empty text parts are left out", {Part::makeText("a"), Part::makeText("")}, R"("a")"},
        {"texts join with a blank line", {Part::makeText("a"), Part::makeText("b")}, R"("a\n\nb")"},
        {"no parts", {}, R"("")"},
        {"text and an image",
         {Part::makeText("look"), Part::makeMedia("", "data:image/png;base64,iVBO")},
         R"([{"type":"text","text":"look"},{"type":"image_url","image_url":{"url":"data:image/png;base64,iVBO"}}])"},
        {"a pdf is replaced by a notice",
         {Part::makeText("read"), Part::makeMedia("application/pdf", "data:x")},
         R"([{"type":"text","text":"read"},{"type":"text","text":)"
         R"("[An attached application/pdf was left out: this API takes only text and images.]"}])"},
        {"untyped media is a file",
         {Part::makeMedia("", "https://example.com/a")},
         R"([{"type":"text","text":"[An attached file was left out: this API takes only text and images.]"}])"},
    };
    for (const Case &c : cases) {
        const Json messages = messagesFor({Message{Role::user, c.parts}});
        // One message in must give one message out. The assert also keeps the next line from
        // reading the first element of an empty list.
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_EQ(messages[0]["content"], Json::parse(c.content)) << c.what;
    }
}

// Five messages go in and six come out. The model turn with only reasoning vanishes, while the
// tool turn splits into two results and a user turn that carries the PNG; the PDF beside it is
// dropped.
TEST(ChatCompletionsRequest, PastTurnsToolResultsAndImagesTheyReturned) {
    const Json messages = messagesFor({
        Message{Role::system, {Part::makeText("Be brief.")}},
        Message{Role::model, {Part::makeReasoning("only thinking", Json{{"signature", "s"}})}},
        Message{Role::model,
                {Part::makeReasoning("hmm"), Part::makeText("Check"), Part::makeText("ing."),
                 Part::makeToolRequest("c1", "read", Json{{"path", "a"}}), Part::makeToolRequest("", "list", Json())}},
        Message{Role::tool,
                {Part::makeToolResponse("c1", "read", Json("text out")),
                 Part::makeToolResponse("", "list", Json{{"n", 1}},
                                        {Part::makeMedia("image/png", "data:image/png;base64,AA"),
                                         Part::makeMedia("application/pdf", "data:application/pdf;base64,BB")})}},
        Message{Role::model, {Part::makeToolRequest("c2", "read", Json())}},
    });
    // The string result keeps its JSON quotes, a call without input gets `{}` as arguments, and
    // the last turn, which has no text, gets null content. The two model texts join to `Checking.`
    // while the reasoning beside them is left out.
    const Json expected = Json::parse(R"([
      {"role":"system","content":"Be brief."},
      {"role":"assistant","content":"Checking.","tool_calls":[
        {"id":"c1","type":"function","function":{"name":"read","arguments":"{\"path\":\"a\"}"}},
        {"id":"","type":"function","function":{"name":"list","arguments":"{}"}}]},
      {"role":"tool","tool_call_id":"c1","content":"\"text out\""},
      {"role":"tool","tool_call_id":"","content":"{\"n\":1}"},
      {"role":"user","content":[{"type":"text","text":"The images the tool results above returned:"},
        {"type":"image_url","image_url":{"url":"data:image/png;base64,AA"}}]},
      {"role":"assistant","content":null,"tool_calls":[
        {"id":"c2","type":"function","function":{"name":"read","arguments":"{}"}}]}])");
    EXPECT_EQ(messages, expected);
}

// Keys come as 2, 1, 0 and 2, then one without an index, which means 0. The two pieces of key 2
// join to `{"a":1}`. Key 0 holds `{"k":[1]}` followed by `not json`, which does not parse as a
// whole, so its input is an empty object, and its later name `positional` replaces `first`. The
// event of choice 1 is ignored whole, its finish reason `length` included.
TEST(ChatCompletionStream, ToolCallsAssembledByIndex) {
    const Assembled out = assemble({
        R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":2,"function":{"name":"late","arguments":"{\"a\""}}]}}]})",
        R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":1,"id":"x1","function":{"arguments":"{}"}}]}}]})",
        R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{"name":"first","arguments":{"k":[1]}}}]}}]})",
        R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":2,"function":{"arguments":":1}"}}]}}]})",
        R"({"choices":[{"index":0,"delta":{"tool_calls":[{"function":{"name":"positional","arguments":"not json"}}]}}]})",
        R"({"choices":[{"index":1,"delta":{"content":"other choice","tool_calls":[{"index":7,"function":{"name":"no"}}]},"finish_reason":"length"}]})",
        R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
    });
    // Tool calls are not streamed, and the only text belongs to another choice, so the seven
    // events give no chunk.
    EXPECT_TRUE(out.chunks.empty());
    ASSERT_TRUE(out.response.message);
    // Key 0 arrived third and key 0 again positionally (a later entry without an index), key 1
    // never got a name, so it is dropped but still counts for the numbering of the ones after it.
    EXPECT_EQ(out.response.message->content,
              (std::vector<Part>{Part::makeToolRequest("call_0", "positional", Json::object()),
                                 Part::makeToolRequest("call_2", "late", Json{{"a", 1}})}));
    // The mapped reason is a plain stop, while the server's own word is kept beside it.
    EXPECT_EQ(out.response.finishReason, FinishReason::stop);
    EXPECT_EQ(out.response.finishMessage, "tool_calls");
}

// The finish reasons come in choices that have no `delta`, so this also checks that the reason is
// read before a missing delta ends the work.
TEST(ChatCompletionStream, FinishReasonsAndUsageFixUps) {
    struct Case {
        const char *reason;
        FinishReason finish;
    };
    for (const Case &c : {Case{"stop", FinishReason::stop}, Case{"function_call", FinishReason::stop},
                          Case{"length", FinishReason::length}, Case{"content_filter", FinishReason::blocked},
                          Case{"weird", FinishReason::other}}) {
        const std::string event = std::string(R"({"choices":[{"finish_reason":")") + c.reason + R"("}]})";
        EXPECT_EQ(assemble({event.c_str()}).response.finishReason, c.finish) << c.reason;
    }

    struct UsageCase {
        const char *usage;
        GenerationUsage expected;
    };
    // The expected numbers are input, output, thoughts and cache reads, then one this format
    // leaves at 0. In the first case 150 - 100 = 50 is more than 20 and becomes the output; in the
    // second 110 - 100 = 10 is less, so 20 stays. A fraction such as 7.9 is cut to 7, and a count
    // sent as text is taken as missing. With a prompt of -5 and the largest 64-bit total the
    // subtraction would overflow, so it must not happen.
    const UsageCase usages[] = {
        {R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":150})", {100, 50, 0, 0, 0}},
        {R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":110})", {100, 20, 0, 0, 0}},
        {R"({"prompt_tokens":100,"completion_tokens":20})", {100, 20, 0, 0, 0}},
        {R"({"prompt_tokens":7.9,"completion_tokens":"3","total_tokens":1e300})", {7, 0, 0, 0, 0}},
        {R"({"prompt_tokens":-5,"completion_tokens":1,"total_tokens":9223372036854775807})", {-5, 1, 0, 0, 0}},
        {R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":15,)"
         R"("prompt_tokens_details":{"cached_tokens":4},"completion_tokens_details":{"reasoning_tokens":3}})",
         {10, 5, 3, 4, 0}},
    };
    for (const UsageCase &c : usages)
        EXPECT_EQ(chatCompletionsUsage(Json::parse(c.usage)), c.expected) << c.usage;
}

// No event carries a finish reason, so the answer counts as interrupted but keeps its pieces. The
// null `reasoning_content` in the second event must not hide the `reasoning` next to it. The last
// two events hold nothing usable and must pass without an error.
TEST(ChatCompletionStream, StreamEndingEarlyKeepsWhatArrived) {
    const Assembled out = assemble({
        R"({"choices":[{"index":0,"delta":{"reasoning":"thinking","content":"Hel"}}]})",
        R"({"choices":[{"index":0,"delta":{"reasoning_content":null,"reasoning":" more","content":"lo"}}]})",
        R"({"choices":"not a list"})",
        R"({"choices":[42, {"index":0}]})",
    });
    // Two events with reasoning and text give four chunks, with the reasoning first in each pair,
    // so the last one is the text `lo`.
    ASSERT_EQ(out.chunks.size(), 4u);
    EXPECT_EQ(out.chunks[0].reasoning(), "thinking");
    EXPECT_EQ(out.chunks[3].text(), "lo");
    EXPECT_EQ(out.response.message->content,
              (std::vector<Part>{Part::makeReasoning("thinking more"), Part::makeText("Hello")}));
    EXPECT_EQ(out.response.finishReason, FinishReason::interrupted);
    EXPECT_FALSE(out.response.usage);
}

// Three shapes of `error` must give a readable message: an object with a message, a bare string,
// and an object without a message, which falls back to a fixed sentence. The details hold the
// whole event each time, so nothing the server said is lost.
TEST(ChatCompletionStream, ErrorChunkFails) {
    struct Case {
        const char *event;
        const char *message;
    };
    for (const Case &c :
         {Case{R"({"error":{"message":"Provider returned error","code":502}})", "API error: Provider returned error"},
          Case{R"({"error":"quota gone"})", "API error: quota gone"},
          Case{R"({"error":{"code":1}})", "API error: the stream failed"}}) {
        try {
            assemble({c.event});
            // Reached only when nothing was raised; without this line a missing error would pass
            // unnoticed.
            ADD_FAILURE() << c.event;
        } catch (const ModelError &e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.status(), StatusCode::unknown);
            EXPECT_EQ(e.details(), QString::fromUtf8(pelto::toJsonBytes(Json::parse(c.event))));
        }
    }
    // A null `error` beside a choices list is an ordinary chunk and must not raise.
    EXPECT_NO_THROW(assemble({R"({"error":null,"choices":[]})"}));
}

// The two plug-ins cover both setups: `local` has no key and the flat effort form, `routed` has a
// key, an extra header, the nested form and its own namespace. GoogleTest builds a new fixture for
// each test, so queued answers and recorded requests do not carry over.
class ChatCompletionsServer : public ::testing::Test {
protected:
    // Must stay declared before the plug-ins, as must `chain`: members are initialized in order of
    // declaration, and the plug-ins' initializers use the server's base URL and the client.
    LoopbackHttpServer server;
    std::shared_ptr<HttpClient> chain = chatHttpClient([] { return false; });
    // A user's local server at a custom base URL (with a trailing slash, as users type it).
    ChatCompletionsPlugin local{{QString(), server.baseUrl() + "/api/v1/", chain, {}, ReasoningForm::flatEffort}};
    ChatCompletionsPlugin routed{{"sk-or-test", server.baseUrl() + "/api/v1", chain, HttpHeaders{{"X-Title", "Pelto"}},
                                  ReasoningForm::effortObject},
                                 "openrouter"};
};

// Replays a recorded stream through the whole path, from the plug-in to the finished response, and
// checks both what was sent and what came back.
TEST_F(ChatCompletionsServer, LocalServerAtCustomBaseUrlEndToEnd) {
    server.enqueue(ScriptedResponse::sse(recordedEvents("chat_completions_stream.sse")));
    auto model = local.resolveModel("qwen3:8b");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->name(), "openai-compatible/qwen3:8b");
    std::vector<GenerateChunk> chunks;
    const GenerateResponse response = runTask(collect(*model, weatherRequest(), chunks));

    ASSERT_EQ(server.requests().size(), 1);
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.method, "POST");
    // The base URL ends in a slash, so this path also shows that the slash was not doubled.
    EXPECT_EQ(sent.path, "/api/v1/chat/completions");
    // Without a key the header must be missing altogether, not sent with an empty token.
    EXPECT_FALSE(sent.headers.contains("authorization"));
    EXPECT_EQ(sent.headers.value("accept"), "text/event-stream");
    const Json body = Json::parse(sent.body.toStdString());
    EXPECT_EQ(body["model"], "qwen3:8b");
    EXPECT_EQ(body["messages"][1], Json({{"role", "user"}, {"content", "Weather in Zürich?"}}));

    // Two chunks of reasoning and two of text. The tool calls in the recording give none; they
    // appear only in the response below.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].reasoning() + chunks[1].reasoning(), "The user wants the weather in Zürich.");
    EXPECT_EQ(chunks[2].text() + chunks[3].text(), "Let me check — one moment ☀️.");
    ASSERT_TRUE(response.message);
    // The streamed pieces are joined into one part of each kind, and the calls follow in index
    // order with their arguments parsed.
    EXPECT_EQ(
        response.message->content,
        (std::vector<Part>{Part::makeReasoning("The user wants the weather in Zürich."),
                           Part::makeText("Let me check — one moment ☀️."),
                           Part::makeToolRequest("call_A", "get_weather", Json{{"location", "Zürich"}, {"unit", "c"}}),
                           Part::makeToolRequest("call_B", "get_time", Json{{"zone", "CET"}})}));
    EXPECT_EQ(response.finishReason, FinishReason::stop);
    // In order: 100 input tokens, 50 output, 30 thoughts and 64 read from the cache.
    EXPECT_EQ(response.usage, (GenerationUsage{100, 50, 30, 64, 0}));
}

// Checks that the key and the extra header reach the server, and that an effort set in the
// request's configuration ends up in the body in the nested form.
TEST_F(ChatCompletionsServer, KeyAndExtraHeadersComeFirst) {
    server.enqueue(ScriptedResponse::sse(
        {dataEvent(R"({"choices":[{"index":0,"delta":{"content":"hi"},"finish_reason":"stop"}]})")}));
    auto model = routed.resolveModel("anthropic/claude-haiku-5.5");
    // The model id holds a slash itself. It is kept whole after the namespace, so the full name
    // has two.
    EXPECT_EQ(model->name(), "openrouter/anthropic/claude-haiku-5.5");
    GenerateRequest request = weatherRequest();
    // The option travels as JSON: written by `toJson` here and read back by `fromJson` inside
    // `streamCompletions`.
    request.config = ChatCompletionsOptions{"high"}.toJson();
    const GenerateResponse response = runTask(generate(*model, request));
    EXPECT_EQ(response.text(), "hi");
    const auto sent = server.requests().first();
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-or-test");
    EXPECT_EQ(sent.headers.value("x-title"), "Pelto");
    EXPECT_EQ(Json::parse(sent.body.toStdString())["reasoning"], Json({{"effort", "high"}}));
}

// Pairs HTTP statuses with the shapes an error body can take: a nested message, plain text, a
// message at the top level, and `error` as a bare string. Status 502 maps to `unknown` and must
// still count as worth a retry, so the retry decision cannot rest on the mapped code alone.
TEST_F(ChatCompletionsServer, HttpStatusesMapToModelErrors) {
    struct Case {
        int status;
        QByteArray body;
        StatusCode code;
        const char *message;
        bool retryable;
    };
    const Case cases[] = {
        {401, R"({"error":{"message":"Invalid API key","type":"auth"}})", StatusCode::unauthenticated,
         "API error (401): Invalid API key", false},
        {429, R"({"error":{"message":"Rate limited"}})", StatusCode::resourceExhausted, "API error (429): Rate limited",
         true},
        {500, "upstream crashed", StatusCode::internal, "API error (500): upstream crashed", true},
        {502, R"({"message":"bad gateway"})", StatusCode::unknown, "API error (502): bad gateway", true},
        {404, R"({"error":"model not found"})", StatusCode::notFound, "API error (404): model not found", false},
    };
    auto model = local.resolveModel("m");
    for (const Case &c : cases) {
        // One answer is queued for each call, so a failure belongs to the case at hand.
        server.enqueue(ScriptedResponse::json(c.body, c.status));
        const std::exception_ptr failure = failureWithin(generate(*model, weatherRequest()));
        const std::optional<ModelError> error = as<ModelError>(failure);
        // Stops the test when another type of exception came, since the lines below read through
        // the optional.
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->status(), c.code) << c.status;
        EXPECT_EQ(error->message(), c.message);
        // The details keep the body as it was sent, even where the message was picked out of it.
        EXPECT_EQ(error->details(), QString::fromUtf8(c.body));
        EXPECT_EQ(isRetryableError(failure), c.retryable) << c.status;
    }
}

// Text handed on cannot be taken back. The chunk before the error stays with the caller, the error
// ends the stream, and the event queued after it must not come through.
TEST_F(ChatCompletionsServer, ErrorEventMidStreamAfterTextWasHandedOn) {
    server.enqueue(ScriptedResponse::sse({
        dataEvent(R"({"choices":[{"index":0,"delta":{"content":"Par"}}]})"),
        dataEvent(R"({"error":{"message":"Upstream overloaded"}})"),
        dataEvent(R"({"choices":[{"index":0,"delta":{"content":"never"}}]})"),
    }));
    // Filled while the call runs, so it still holds the first chunk after the call has failed.
    std::vector<GenerateChunk> chunks;
    auto model = local.resolveModel("m");
    const std::optional<ModelError> error = as<ModelError>(failureWithin(collect(*model, weatherRequest(), chunks)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "API error: Upstream overloaded");
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].text(), "Par");
}

// Both failures come before any chunk was handed on, so the call can start over without repeating
// text. Two failures and one success make three requests and two retries, numbered from 1.
TEST_F(ChatCompletionsServer, RetriesPassingFailuresBeforeTheFirstChunk) {
    server.enqueue(ScriptedResponse::json(R"({"error":{"message":"slow down"}})", 429));
    server.enqueue(ScriptedResponse::text("boom", 503));
    // This choice has no `index`, which counts as the first choice.
    server.enqueue(
        ScriptedResponse::sse({dataEvent(R"({"choices":[{"delta":{"content":"ok"},"finish_reason":"stop"}]})")}));
    auto model = local.resolveModel("m");
    std::vector<int> retries;
    RetrySettings settings;
    // A wait of one millisecond keeps the test quick whatever the number of the attempt.
    settings.delay = [](int) { return 1ms; };
    // Captures `retries` by reference, which holds because the call below is finished before the
    // vector goes out of scope.
    settings.onRetry = [&](int n, std::chrono::milliseconds, std::exception_ptr) { retries.push_back(n); };
    const GenerateResponse response = runTask(generateWithRetries(*model, weatherRequest(), {}, settings));
    EXPECT_EQ(response.text(), "ok");
    EXPECT_EQ(retries, (std::vector<int>{1, 2}));
    EXPECT_EQ(server.requests().size(), 3);
}

TEST(ChatCompletionsTransport, UnreachableServerIsUnavailable) {
    // A port that was just free: nothing listens there.
    quint16 port;
    {
        // The probe lives only inside this block, so its port is released before the plug-in tries
        // to connect; only the number is carried out.
        LoopbackHttpServer probe;
        port = probe.port();
    }
    // Plain HTTP to this computer may carry a key, so the call gets past the transport check and
    // fails at the connection, which is the failure wanted here.
    ChatCompletionsPlugin plugin{{"secret-key",
                                  QStringLiteral("http://127.0.0.1:%1/v1").arg(port),
                                  std::make_shared<NetworkHttpClient>(),
                                  {},
                                  ReasoningForm::flatEffort}};
    const std::exception_ptr failure = failureWithin(generate(*plugin.resolveModel("m"), weatherRequest()));
    const std::optional<ModelError> error = as<ModelError>(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), StatusCode::unavailable);
    // Only the start is compared, because what follows the colon is the text of the network error
    // and can differ between systems.
    EXPECT_TRUE(error->message().startsWith(
        QStringLiteral("Could not reach http://127.0.0.1:%1/v1/chat/completions: ").arg(port)))
        << error->message().toStdString();
    // The message names the full URL but must not contain the key that was set for it.
    EXPECT_FALSE(error->message().contains("secret-key"));
    EXPECT_TRUE(isRetryableError(failure));
}

// The table checks the rule by itself: HTTPS passes, plain HTTP passes only for the local host's
// name and its loopback addresses, in IPv4 or IPv6, and another scheme is refused. A machine on a
// private network does not count as this computer.
TEST(ChatCompletionsTransport, KeysGoOverHttpOnlyToThisComputer) {
    struct Case {
        const char *url;
        bool allowed;
    };
    for (const Case &c : {Case{"https://api.x.ai/v1", true}, Case{"http://127.0.0.1:11434/v1", true},
                          Case{"http://localhost:8080/v1", true}, Case{"http://[::1]:8080/v1", true},
                          Case{"http://192.168.1.20:8080/v1", false}, Case{"http://models.example.com/v1", false},
                          Case{"ftp://example.com", false}})
        EXPECT_EQ(mayCarrySecrets(QUrl(c.url)), c.allowed) << c.url;

    LoopbackHttpServer server;
    server.setHandler([](const testing_support::RecordedRequest &) { return ScriptedResponse::text("never", 500); });
    // A keyless local server on the LAN is fine; the same server with a key is refused before sending.
    ChatCompletionsPlugin keyed{
        {"secret-key", "http://192.0.2.1:1/v1", std::make_shared<NetworkHttpClient>(), {}, ReasoningForm::flatEffort}};
    const std::optional<ModelError> error =
        as<ModelError>(failureWithin(generate(*keyed.resolveModel("m"), weatherRequest())));
    ASSERT_TRUE(error);
    // An attempt to connect that failed would give `unavailable` instead, so this status shows
    // that the call was refused before the send.
    EXPECT_EQ(error->status(), StatusCode::failedPrecondition);
    EXPECT_FALSE(error->message().contains("secret-key"));
}

// Runs the same recording as the end-to-end test but cuts its end off. What had arrived must be
// kept, and only the finish reason and the missing usage tell that the answer is incomplete.
TEST_F(ChatCompletionsServer, StreamEndingWithoutFinishKeepsTextAndCalls) {
    QList<QByteArray> events = recordedEvents("chat_completions_stream.sse");
    events = events.mid(0, events.size() - 3);  // no finish reason, no usage, no end marker
    server.enqueue(ScriptedResponse::sse(events));
    const GenerateResponse response = runTask(generate(*local.resolveModel("m"), weatherRequest()));
    EXPECT_EQ(response.finishReason, FinishReason::interrupted);
    EXPECT_EQ(response.text(), "Let me check — one moment ☀️.");
    // Reasoning, text and two calls make four parts. Index 2 is the first call, whose arguments
    // had arrived in full before the cut and so still parse.
    ASSERT_EQ(response.message->content.size(), 4u);
    EXPECT_EQ(response.message->content[2].input, Json({{"location", "Zürich"}, {"unit", "c"}}));
    EXPECT_FALSE(response.usage);
}

// Both recordings use forms of `delta` other than a plain `content` string. The streamed chunks
// and the final message must agree for each of them.
TEST_F(ChatCompletionsServer, TypedContentPartsAndRefusalsReachTheAnswer) {
    struct Case {
        const char *fixture;
        const char *reasoning;
        const char *text;
        GenerationUsage usage;
    };
    const Case cases[] = {
        // A hosted reasoning model: `content` as a list of thinking and text parts, with a plain
        // text piece at the end.
        {"chat_completions_typed_parts_stream.sse",
         "The user wants 17 + 25. 7 + 5 = 12, carry 1; 1 + 2 + 1 = 4. So 42 — größer als 40.",
         "Adding the units first gives 12, so the sum is:\n\n\\[\n\\boxed{**42**}\n\\]",
         {21, 118, 0, 0, 0}},
        // A model that declines: the sentence comes in `refusal`, `content` stays null.
        {"chat_completions_refusal_stream.sse",
         "",
         "I'm sorry, I can't help with that — it could hurt someone.",
         {31, 12, 0, 0, 0}},
    };
    auto model = local.resolveModel("m");
    for (const Case &c : cases) {
        // Serves the same recording in different ways. The answer must not depend on how its bytes
        // reach the client.
        for (const ServedStream &served : servedWholeAndInPieces(c.fixture)) {
            // Adds the recording and the way it was served to a failure message, since the same
            // checks run for each pair.
            SCOPED_TRACE(std::string(c.fixture) + ", " + served.how);
            server.enqueue(served.response);
            std::vector<GenerateChunk> chunks;
            const GenerateResponse response = runTask(collect(*model, weatherRequest(), chunks));
            // The chunks are added up and compared with the same text as the final message, so a
            // piece that is lost or doubled on either side shows. The number of chunks is left
            // open.
            QString streamedReasoning;
            QString streamedText;
            for (const GenerateChunk &chunk : chunks) {
                streamedReasoning += chunk.reasoning();
                streamedText += chunk.text();
            }
            EXPECT_EQ(streamedReasoning, c.reasoning);
            EXPECT_EQ(streamedText, c.text);
            std::vector<Part> parts;
            // Looks at the first character, so a case without reasoning expects no reasoning part
            // at all, just as `toResponse` leaves an empty one out.
            if (*c.reasoning)
                parts.push_back(Part::makeReasoning(c.reasoning));
            parts.push_back(Part::makeText(c.text));
            ASSERT_TRUE(response.message);
            EXPECT_EQ(response.message->content, parts);
            EXPECT_EQ(response.finishReason, FinishReason::stop);
            EXPECT_EQ(response.usage, c.usage);
        }
    }
}

// Only the last part of the first event is well formed. The others each miss something: not an
// object, an unknown type, a text part without text, thinking that is no list, thinking pieces
// without text, and a part without a type. In the second event `content` is a single object and
// `refusal` a number. All of these must be skipped without an error, leaving `ok` as the whole
// answer.
TEST(ChatCompletionStream, ContentPartsOfOtherShapesAreSkipped) {
    const Assembled out = assemble({
        R"({"choices":[{"index":0,"delta":{"content":[42,{"type":"reference","reference_ids":[1]},{"type":"text"},)"
        R"({"type":"thinking","thinking":"not a list"},{"type":"thinking","thinking":[7,{"type":"image"}]},)"
        R"({"text":"untyped"},{"type":"text","text":"ok"}]}}]})",
        R"({"choices":[{"index":0,"delta":{"content":{"type":"text","text":"an object"},"refusal":7}}]})",
    });
    EXPECT_EQ(out.response.message->content, (std::vector<Part>{Part::makeText("ok")}));
}
