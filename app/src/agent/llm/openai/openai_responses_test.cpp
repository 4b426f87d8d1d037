// The Responses API plug-in: request bodies (reasoning items carried back), the assembly of
// streamed answers, and whole calls against a loopback server speaking the Responses event stream.
#include <gtest/gtest.h>

#include "agent/llm/chat_http_client.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/model_test_support.h"
#include "agent/llm/openai/openai_responses_model.h"
#include "agent/llm/openai/openai_responses_request.h"
#include "agent/llm/openai/response_event_stream.h"
#include "agent/llm/retry_policy.h"
#include "testing/loopback_http_server.h"

using namespace pelto::llm;
using namespace pelto::llm::test_support;
using namespace pelto::genkit;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// Frames one payload as a server-sent event. The blank line is what ends the event for the reader.
QByteArray dataEvent(const char *json) { return QByteArray("data: ") + json + "\n\n"; }

// Ties the shared helper to this assembler. A plain assemble(...) call resolves to this function,
// because the template cannot deduce its stream type from the arguments.
Assembled assemble(const std::vector<const char *> &events) {
    return test_support::assemble<ResponseEventStream>(events);
}

// The schema leaves out its own "type" on purpose: the test of tools and options expects "object"
// to be filled in. The two messages take the first two input places, which the follow-up turn
// below counts on.
GenerateRequest weatherRequest() {
    GenerateRequest request;
    request.messages = {Message{Role::system, {Part::makeText("You are terse.")}},
                        Message{Role::user, {Part::makeText("Weather in Zürich?")}}};
    request.tools = {ToolDefinition{"get_weather", "Current weather of a place",
                                    Json::parse(R"({"properties":{"location":{"type":"string"}}})")}};
    return request;
}

}  // namespace

// Sends one conversation with user, model and tool messages through the builder and compares the
// whole input array, so an extra, missing or misplaced item fails the test.
TEST(OpenAiResponsesRequest, InputItemsCarryReasoningItemsBack) {
    const Json item = Json::parse(
        R"({"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"s"}],"encrypted_content":"enc","status":"completed"})");
    // The same item with a null in place of its encrypted content, which must vanish from the
    // input altogether.
    Json withoutContent = item;
    withoutContent["encrypted_content"] = nullptr;
    GenerateRequest request;
    // The PNG declares no type, so it has to be recognised from its data URL; the web address
    // gives no type at all and must end up as a file_url. The seven model parts shrink to four
    // items: two reasoning parts are dropped, and "Let " and "me" are joined.
    request.messages = {
        Message{Role::user,
                {Part::makeText("Look"), Part::makeMedia("", "data:image/png;base64,AA"),
                 Part::makeMedia("application/pdf", "data:application/pdf;base64,BB"),
                 Part::makeMedia("", "https://example.com/notes.txt")}},
        Message{Role::model,
                {Part::makeReasoning("s", Json{{kOpenAiReasoningItemKey, item}}),
                 Part::makeReasoning("other", Json{{kOpenAiReasoningItemKey, withoutContent}}),
                 Part::makeReasoning("anthropic's", Json{{"signature", "x"}}), Part::makeText("Let "),
                 Part::makeText("me"), Part::makeToolRequest("call_1", "read", Json()), Part::makeText("Done.")}},
        Message{Role::tool,
                {Part::makeToolResponse("call_1", "read", Json("ok")),
                 Part::makeToolResponse("call_2", "shot", Json{{"n", 1}},
                                        {Part::makeMedia("image/png", "data:image/png;base64,CC")})}},
    };
    const Json body = responsesRequest("gpt-5", request, OpenAiResponsesOptions{});
    const Json expected = Json::parse(R"([
      {"role":"user","content":[{"type":"input_text","text":"Look"},
        {"type":"input_image","image_url":"data:image/png;base64,AA","detail":"auto"},
        {"type":"input_file","filename":"file.pdf","file_data":"data:application/pdf;base64,BB"},
        {"type":"input_file","file_url":"https://example.com/notes.txt"}]},
      {"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"s"}],"encrypted_content":"enc"},
      {"role":"assistant","content":"Let me"},
      {"type":"function_call","call_id":"call_1","name":"read","arguments":"{}"},
      {"role":"assistant","content":"Done."},
      {"type":"function_call_output","call_id":"call_1","output":"\"ok\""},
      {"type":"function_call_output","call_id":"call_2","output":[{"type":"input_text","text":"{\"n\":1}"},
        {"type":"input_image","image_url":"data:image/png;base64,CC","detail":"auto"}]}])");
    EXPECT_EQ(body["input"], expected);
    EXPECT_EQ(body["store"], false);
    EXPECT_EQ(body["include"], Json::array({"reasoning.encrypted_content"}));
    // Unset options and an empty tool list must leave their keys out, not send them as null or
    // empty.
    EXPECT_FALSE(body.contains("reasoning"));
    EXPECT_FALSE(body.contains("tools"));
}

TEST(OpenAiResponsesRequest, OptionsAndToolsInOrder) {
    GenerateRequest request = weatherRequest();
    request.toolChoice = "required";
    const Json body = responsesRequest("gpt-5", request, OpenAiResponsesOptions{"high", "auto", "chat-7"});
    // The keys are gathered in the order they are iterated, because that order is what is under
    // test, not just which keys exist.
    std::vector<std::string> keys;
    for (const auto &entry : body.items())
        keys.push_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "input", "stream", "store", "include", "prompt_cache_key",
                                              "reasoning", "tools", "tool_choice"}));
    EXPECT_EQ(body["reasoning"].dump(), R"({"effort":"high","summary":"auto"})");
    EXPECT_EQ(body["tools"][0].dump(),
              R"({"type":"function","name":"get_weather","description":"Current weather of a place",)"
              R"("parameters":{"type":"object","properties":{"location":{"type":"string"}}},"strict":false})");
    // The option in the middle is left unset to show that the gap does not disturb the one after
    // it on the way to JSON and back.
    EXPECT_EQ(
        OpenAiResponsesOptions::fromJson(OpenAiResponsesOptions{"low", std::nullopt, "k"}.toJson()).promptCacheKey,
        "k");
}

// Each case plays a finished tool call and then one last event, so the content must come out the
// same whatever the finish reason.
TEST(ResponseEventStream, FinishReasonsAndFallbackToFinishedItems) {
    struct Case {
        const char *final;
        FinishReason finish;
        const char *message;
    };
    // The event's name alone does not settle the reason: a response.completed event whose status
    // is "cancelled" gives other. An in_progress event ends nothing, so a stream that stops there
    // is interrupted.
    const Case cases[] = {
        {R"({"type":"response.completed","response":{"status":"completed","output":[]}})", FinishReason::stop, ""},
        {R"({"type":"response.incomplete","response":{"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"}}})",
         FinishReason::length, "max_output_tokens"},
        {R"({"type":"response.incomplete","response":{"status":"incomplete","incomplete_details":{"reason":"content_filter"}}})",
         FinishReason::blocked, "content_filter"},
        {R"({"type":"response.completed","response":{"status":"cancelled"}})", FinishReason::other, ""},
        {R"({"type":"response.in_progress","response":{"status":"in_progress"}})", FinishReason::interrupted, ""},
    };
    // The arguments are not valid JSON on purpose. The call must survive with an empty object as
    // its input.
    const char *finished =
        R"({"type":"response.output_item.done","item":{"type":"function_call","call_id":"c9","name":"ls","arguments":"not json"}})";
    for (const Case &c : cases) {
        const Assembled out = assemble({finished, c.final});
        EXPECT_EQ(out.response.finishReason, c.finish) << c.final;
        EXPECT_EQ(out.response.finishMessage, c.message) << c.final;
        // An empty or missing output falls back to the items that finished while streaming.
        EXPECT_EQ(out.response.message->content, std::vector<Part>{Part::makeToolRequest("c9", "ls", Json::object())});
    }
    // No event here carried a response object, so there is no raw answer to keep.
    EXPECT_TRUE(assemble({finished}).response.raw.is_null());
}

// Failures reported inside a stream that opened normally must come out as a thrown ModelError, not
// as an answer.
TEST(ResponseEventStream, FailureEventsMapToStatuses) {
    struct Case {
        const char *event;
        StatusCode status;
        const char *message;
    };
    // The code and message may sit at the top level or inside "error". A rate limit becomes
    // resourceExhausted, server_error becomes unavailable, and an error event without a code stays
    // unknown, while a failed response without one is internal. Where the message is missing, a
    // fixed text takes its place.
    const Case cases[] = {
        {R"({"type":"error","code":"rate_limit_exceeded","message":"Slow down"})", StatusCode::resourceExhausted,
         "OpenAI API error: Slow down"},
        {R"({"type":"error","error":{"code":"server_error","message":"Boom"}})", StatusCode::unavailable,
         "OpenAI API error: Boom"},
        {R"({"type":"error","error":{"type":"invalid"}})", StatusCode::unknown, "OpenAI API error: the stream failed"},
        {R"({"type":"response.failed","response":{"status":"failed","error":{"message":"Model crashed"}}})",
         StatusCode::internal, "OpenAI API error: Model crashed"},
        {R"({"type":"response.failed","response":{"status":"failed"}})", StatusCode::internal,
         "OpenAI API error: the response failed"},
    };
    for (const Case &c : cases) {
        try {
            assemble({c.event});
            // Getting here means the event was taken without a throw. The failure is recorded and
            // the remaining cases still run.
            ADD_FAILURE() << c.event;
        } catch (const ModelError &e) {
            EXPECT_EQ(e.status(), c.status) << c.event;
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

// The order of the members matters: the plug-in's settings read the server's address and copy the
// client, so both must be built first.
class OpenAiResponsesServer : public ::testing::Test {
protected:
    LoopbackHttpServer server;
    std::shared_ptr<HttpClient> chain = chatHttpClient([] { return false; });
    // The extra slashes are deliberate; the request must still arrive at "/v1/responses".
    OpenAiResponsesPlugin plugin{{"sk-test", server.baseUrl() + "/v1///", chain}};
};

// Two turns against one server: the first checks the request, the chunks and the finished answer,
// and the second feeds that answer back to see what is sent for it.
TEST_F(OpenAiResponsesServer, StreamedAnswerWithReasoningAndToolCall) {
    server.enqueue(ScriptedResponse::sse(recordedEvents("openai_responses_stream.sse")));
    auto model = plugin.resolveModel("gpt-5");
    EXPECT_EQ(model->name(), "openai/gpt-5");
    std::vector<GenerateChunk> chunks;
    const GenerateResponse response = runTask(collect(*model, weatherRequest(), chunks));

    const auto sent = server.requests().first();
    EXPECT_EQ(sent.path, "/v1/responses");
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer sk-test");
    EXPECT_EQ(Json::parse(sent.body.toStdString())["model"], "gpt-5");

    // Four chunks of reasoning and two of text. The count is asserted because the indexing below
    // would run past the end of a shorter list.
    ASSERT_EQ(chunks.size(), 6u);
    QString reasoning;
    for (int i = 0; i < 4; ++i)
        reasoning += chunks[i].reasoning();
    // The blank line between the two sentences must already be in the streamed chunks, since the
    // finished part is compared with this same string further down.
    EXPECT_EQ(reasoning, "Looking up the weather.\n\nCalling the tool.");
    EXPECT_EQ(chunks[4].text() + chunks[5].text(), "One moment ☀️.");

    ASSERT_TRUE(response.message);
    const auto &parts = response.message->content;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].reasoning, reasoning);
    EXPECT_EQ(parts[0].metadata->at(kOpenAiReasoningItemKey)["encrypted_content"], "gAAAAB-opaque==");
    EXPECT_EQ(parts[1], Part::makeText("One moment ☀️."));
    // The input is compared as parsed JSON, so the arguments must have been put together and
    // parsed by the end of the stream.
    EXPECT_EQ(parts[2], Part::makeToolRequest("call_W1", "get_weather", Json{{"location", "Zürich"}}));
    EXPECT_EQ(response.finishReason, FinishReason::stop);
    EXPECT_EQ(response.usage, (GenerationUsage{120, 40, 25, 100, 0}));
    EXPECT_EQ(response.raw["id"], "resp_1");

    // The next turn sends the reasoning item back whole (less its status) before the text.
    server.enqueue(
        ScriptedResponse::sse({dataEvent(R"({"type":"response.completed","response":{"status":"completed"}})")}));
    GenerateRequest next = weatherRequest();
    next.messages.push_back(*response.message);
    runTask(generate(*model, next));
    // The system and user messages are items 0 and 1, so the answer's three parts follow as items
    // 2, 3 and 4.
    const Json input = Json::parse(server.requests().at(1).body.toStdString())["input"];
    EXPECT_EQ(input[2]["type"], "reasoning");
    EXPECT_EQ(input[2]["encrypted_content"], "gAAAAB-opaque==");
    EXPECT_FALSE(input[2].contains("status"));
    EXPECT_EQ(input[3], Json({{"role", "assistant"}, {"content", "One moment ☀️."}}));
    EXPECT_EQ(input[4]["call_id"], "call_W1");
}

// Without its last event the recording has no completion and no usage. That is not an error: the
// call returns normally, marked interrupted, with the three parts that finished while streaming.
TEST_F(OpenAiResponsesServer, StreamEndingWithoutCompletionIsInterrupted) {
    QList<QByteArray> events = recordedEvents("openai_responses_stream.sse");
    events.removeLast();
    server.enqueue(ScriptedResponse::sse(events));
    // The model is a temporary, which lives until the end of this full expression and so through
    // the whole run.
    const GenerateResponse response = runTask(generate(*plugin.resolveModel("gpt-5"), weatherRequest()));
    EXPECT_EQ(response.finishReason, FinishReason::interrupted);
    EXPECT_FALSE(response.usage);
    EXPECT_EQ(response.message->content.size(), 3u);
}

// Checks the status, message, details and retry verdict of one HTTP failure together, since a
// caller sees them on the same error.
TEST_F(OpenAiResponsesServer, HttpStatusesMapToModelErrors) {
    struct Case {
        int status;
        QByteArray body;
        StatusCode code;
        const char *message;
        bool retryable;
    };
    // The 502 body is not JSON, so its raw text becomes the message. Its status is unknown and a
    // retry is expected all the same, which is why the two are listed separately. Of the four,
    // just the 401 must not be retried.
    const Case cases[] = {
        {401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})",
         StatusCode::unauthenticated, "OpenAI API error (401): Incorrect API key provided", false},
        {429, R"({"error":{"message":"Rate limit reached"}})", StatusCode::resourceExhausted,
         "OpenAI API error (429): Rate limit reached", true},
        {500, R"({"error":{"message":"The server had an error"}})", StatusCode::internal,
         "OpenAI API error (500): The server had an error", true},
        {502, "Bad gateway", StatusCode::unknown, "OpenAI API error (502): Bad gateway", true},
    };
    auto model = plugin.resolveModel("gpt-5");
    for (const Case &c : cases) {
        server.enqueue(ScriptedResponse::json(c.body, c.status));
        // The failure is kept as an exception pointer because it is used twice: unpacked as a
        // ModelError, and handed whole to the retry policy.
        const std::exception_ptr failure = failureWithin(generate(*model, weatherRequest()));
        const std::optional<ModelError> error = as<ModelError>(failure);
        // Asserted because the error is dereferenced next; a failure of another type ends the test
        // here, with the status printed.
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->status(), c.code) << c.status;
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(error->details(), QString::fromUtf8(c.body));
        EXPECT_EQ(isRetryableError(failure), c.retryable) << c.status;
    }
}
