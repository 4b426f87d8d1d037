// The Gemini client: request bodies (signatures carried back), the assembly of streamed answers,
// and whole calls against a loopback server speaking streamGenerateContent's event stream.
#include <gtest/gtest.h>

#include <limits>

#include "agent/llm/chat_token_usage.h"
#include "agent/llm/gemini/gemini_model.h"
#include "agent/llm/gemini/gemini_request.h"
#include "agent/llm/gemini/gemini_stream_assembler.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/model_test_support.h"
#include "agent/llm/retry_policy.h"
#include "testing/loopback_http_server.h"

using namespace pelto::llm;
using namespace pelto::llm::test_support;
using namespace pelto::genkit;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// The smallest request that exercises system text, a user turn and a function. Configuration and
// tool choice are left unset so a test can add its own.
GenerateRequest weatherRequest() {
    GenerateRequest request;
    request.messages = {Message{Role::system, {Part::makeText("You are terse.")}},
                        Message{Role::user, {Part::makeText("Weather in Zürich?")}}};
    request.tools = {ToolDefinition{"get_weather", "Current weather of a place",
                                    Json::parse(R"({"type":"object","properties":{"location":{"type":"string"}}})")}};
    return request;
}

// Runs the real plugin and network client against a local server. A test queues its responses
// before it starts the call that will consume them.
class GeminiServer : public ::testing::Test {
protected:
    // Must be declared before the plugin, whose initializer asks it for the base URL; members are
    // initialized in declaration order.
    LoopbackHttpServer server;
    // The base URL ends in a slash on purpose: the path expected in the streamed answer test has
    // just one slash between "v1beta" and "models".
    GeminiPlugin plugin{{"AIza-test", server.baseUrl() + "/v1beta/", std::make_shared<NetworkHttpClient>()}};
};

}  // namespace

// Covers a whole tool round trip in one body: a signed thought and call, the tool's result, and a
// user message that follows it.
TEST(GeminiRequest, PastTurnsAndSignaturesGoBack) {
    GenerateRequest request = weatherRequest();
    request.toolChoice = "required";
    GeminiOptions options;
    options.maxOutputTokens = 1000;
    // The lowest value fromJson lets through, so this also checks that the clamp leaves -1 intact.
    options.thinkingBudget = -1;
    request.config = options.toJson();
    Part call = Part::makeToolRequest("call_0", "get_weather", Json{{"location", "Bern"}});
    call.metadata = Json{{kThoughtSignatureKey, "sig-call"}};
    // Of the two thoughts only the signed one may appear in the expected contents, while the call
    // keeps its own signature.
    request.messages.push_back(Message{Role::model,
                                       {Part::makeReasoning("unsigned thought"),
                                        Part::makeReasoning("signed", Json{{kThoughtSignatureKey, "sig-t"}}), call}});
    // A plain string as tool output, which has to arrive wrapped in an object under "output".
    request.messages.push_back(Message{Role::tool, {Part::makeToolResponse("call_0", "get_weather", Json("9 °C"))}});
    // The content type is left empty, so "image/png" must be taken from the data URL.
    request.messages.push_back(
        Message{Role::user, {Part::makeText("And this?"), Part::makeMedia("", "data:image/png;base64,AA")}});
    const Json body = geminiRequestBody(request);
    EXPECT_EQ(body["systemInstruction"], Json::parse(R"({"parts":[{"text":"You are terse."}]})"));
    // Four messages besides the system one give three turns, because the tool result and the user
    // message after it both travel as "user".
    const Json expected = Json::parse(R"([
      {"role":"user","parts":[{"text":"Weather in Zürich?"}]},
      {"role":"model","parts":[{"text":"signed","thought":true,"thoughtSignature":"sig-t"},
        {"functionCall":{"name":"get_weather","args":{"location":"Bern"},"id":"call_0"},"thoughtSignature":"sig-call"}]},
      {"role":"user","parts":[{"functionResponse":{"name":"get_weather","response":{"output":"9 °C"},"id":"call_0"}},
        {"text":"And this?"},{"inlineData":{"mimeType":"image/png","data":"AA"}}]}])");
    EXPECT_EQ(body["contents"], expected);
    EXPECT_EQ(body["tools"][0]["functionDeclarations"][0]["name"], "get_weather");
    EXPECT_EQ(body["toolConfig"], Json::parse(R"({"functionCallingConfig":{"mode":"ANY"}})"));
    // Compares the whole object, so it also proves that the unset temperature and stop sequences
    // are absent rather than null.
    EXPECT_EQ(body["generationConfig"],
              Json::parse(R"({"maxOutputTokens":1000,"thinkingConfig":{"includeThoughts":true,"thinkingBudget":-1}})"));
}

TEST(GeminiStreamAssembler, FinishReasonsAndErrorEvents) {
    struct Case {
        const char *reason;
        FinishReason finish;
    };
    // Each case gets a fresh assembler because the finish reason persists from one event to the
    // next.
    for (const Case &c :
         {Case{"STOP", FinishReason::stop}, Case{"MAX_TOKENS", FinishReason::length},
          Case{"SAFETY", FinishReason::blocked}, Case{"MALFORMED_FUNCTION_CALL", FinishReason::other}}) {
        GeminiStreamAssembler assembler;
        std::vector<GenerateChunk> chunks;
        // The extra braces make "candidates" an array holding one object, the shape add()
        // requires; a bare object would be ignored.
        assembler.add(Json{{"candidates", {{{"finishReason", c.reason}}}}}, chunks);
        EXPECT_EQ(assembler.toResponse().finishReason, c.finish) << c.reason;
    }
    GeminiStreamAssembler assembler;
    std::vector<GenerateChunk> chunks;
    try {
        assembler.add(
            Json::parse(R"({"error":{"code":503,"message":"The model is overloaded.","status":"UNAVAILABLE"}})"),
            chunks);
        // Reached only when add() returns normally, so a missing exception fails the test instead
        // of passing unnoticed.
        ADD_FAILURE();
    } catch (const ModelError &e) {
        EXPECT_EQ(e.status(), StatusCode::unavailable);
        // The text has no number in parentheses although the body says 503: only an HTTP status
        // passed to geminiError is shown, and an event has none.
        EXPECT_EQ(e.message(), "Gemini API error: The model is overloaded.");
    }
}

TEST_F(GeminiServer, StreamedAnswerWithThoughtsAndSignedToolCall) {
    server.enqueue(ScriptedResponse::sse(recordedEvents("gemini_stream.sse")));
    auto model = plugin.resolveModel("gemini-3-pro");
    EXPECT_EQ(model->name(), "googleai/gemini-3-pro");
    std::vector<GenerateChunk> chunks;
    const GenerateResponse response = runTask(collect(*model, weatherRequest(), chunks));

    const auto sent = server.requests().first();
    // The model is called by its bare name in the path, without the "googleai/" prefix that name()
    // reports.
    EXPECT_EQ(sent.path, "/v1beta/models/gemini-3-pro:streamGenerateContent?alt=sse");
    EXPECT_EQ(sent.headers.value("x-goog-api-key"), "AIza-test");
    EXPECT_EQ(Json::parse(sent.body.toStdString())["contents"][0]["parts"][0]["text"], "Weather in Zürich?");

    ASSERT_TRUE(response.message);
    // "call_0" is also the form addPart gives to a first call that arrives without an id.
    Part call = Part::makeToolRequest("call_0", "get_weather", Json{{"location", "Zürich"}, {"unit", "c"}});
    call.metadata = Json{{kThoughtSignatureKey, "c2lnLWNhbGw="}};
    // Compares complete parts, so wrongly split or joined pieces, or a signature on the wrong
    // part, would fail here.
    EXPECT_EQ(response.message->content,
              (std::vector<Part>{
                  Part::makeReasoning("Checking the forecast.", Json{{kThoughtSignatureKey, "c2lnLXRob3VnaHQ="}}),
                  Part::makeText("Let me look that up ☀️."), call}));
    EXPECT_EQ(response.finishReason, FinishReason::stop);
    EXPECT_EQ(response.usage, (GenerationUsage{50, 12, 30, 20, 0}));
    // Joins the text of the chunks to check that what was streamed equals the final answer, with
    // the reasoning left out.
    QString streamedText;
    for (const auto &chunk : chunks)
        streamedText += chunk.text();
    EXPECT_EQ(streamedText, "Let me look that up ☀️.");
}

TEST_F(GeminiServer, StreamEndingWithoutFinishReasonIsInterrupted) {
    QList<QByteArray> events = recordedEvents("gemini_stream.sse");
    // Dropping the last recorded event takes the finish reason away while the text has already
    // arrived, so the answer is kept but marked interrupted.
    events.removeLast();
    server.enqueue(ScriptedResponse::sse(events));
    const GenerateResponse response = runTask(generate(*plugin.resolveModel("gemini-3-pro"), weatherRequest()));
    EXPECT_EQ(response.finishReason, FinishReason::interrupted);
    EXPECT_EQ(response.text(), "Let me look that up ☀️.");
}

TEST_F(GeminiServer, HttpStatusesMapToModelErrors) {
    struct Case {
        int status;
        QByteArray body;
        StatusCode code;
        const char *message;
        bool retryable;
    };
    // The bodies differ in shape on purpose: one with a status name, one without, one wrapped in
    // an array, and one that is not JSON, whose raw text becomes the message.
    const Case cases[] = {
        {400, R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})",
         StatusCode::invalidArgument, "Gemini API error (400): API key not valid.", false},
        {401, R"({"error":{"code":401,"message":"Request had invalid credentials."}})", StatusCode::unauthenticated,
         "Gemini API error (401): Request had invalid credentials.", false},
        {429, R"([{"error":{"code":429,"message":"Quota exceeded","status":"RESOURCE_EXHAUSTED"}}])",
         StatusCode::resourceExhausted, "Gemini API error (429): Quota exceeded", true},
        {500, "internal", StatusCode::internal, "Gemini API error (500): internal", true},
    };
    auto model = plugin.resolveModel("gemini-3-pro");
    for (const Case &c : cases) {
        server.enqueue(ScriptedResponse::json(c.body, c.status));
        const std::exception_ptr failure = failureWithin(generate(*model, weatherRequest()));
        const std::optional<ModelError> error = as<ModelError>(failure);
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(error->status(), c.code) << c.status;
        EXPECT_EQ(error->message(), c.message);
        // The message can reach users and logs, so the API key must not show up in it.
        EXPECT_FALSE(error->message().contains("AIza-test"));
        // Only the quota and server errors may be repeated; the same request with a rejected
        // argument or credentials would fail again.
        EXPECT_EQ(isRetryableError(failure), c.retryable) << c.status;
    }
}

TEST_F(GeminiServer, ErrorEventMidStreamAfterTextWasHandedOn) {
    // Keeps just the opening events, so the error arrives after some text but before the answer is
    // complete.
    QList<QByteArray> events = recordedEvents("gemini_stream.sse").mid(0, 3);
    events.append(R"(data: {"error":{"code":500,"message":"Internal error encountered.","status":"INTERNAL"}})"
                  "\n\n");
    server.enqueue(ScriptedResponse::sse(events));
    std::vector<GenerateChunk> chunks;
    const std::exception_ptr failure =
        failureWithin(collect(*plugin.resolveModel("gemini-3-pro"), weatherRequest(), chunks));
    const std::optional<ModelError> error = as<ModelError>(failure);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), StatusCode::internal);
    EXPECT_EQ(error->message(), "Gemini API error: Internal error encountered.");
    // Chunks handed on before the failure stay with the caller. This is the situation in which
    // generateWithRetries rethrows instead of trying again, since a second attempt would repeat
    // the text.
    EXPECT_EQ(chunks.back().text(), "Let me look ");
}

TEST_F(GeminiServer, BlockedPromptFailsWithTheProvidersReason) {
    auto model = plugin.resolveModel("gemini-2.5-pro");
    // The same recording is served in more than one way, since the outcome must not depend on how
    // the bytes are divided on arrival.
    for (const ServedStream &served : servedWholeAndInPieces("gemini_blocked_prompt_stream.sse")) {
        SCOPED_TRACE(served.how);
        server.enqueue(served.response);
        const GenerateResponse response = runTask(generate(*model, weatherRequest()));
        // A blocked prompt comes back as a normal return value with a failed finish reason; the
        // call itself does not throw.
        EXPECT_EQ(response.finishReason, FinishReason::failed);
        EXPECT_EQ(response.finishMessage, "PROHIBITED_CONTENT");
        EXPECT_EQ(response.text(), "");
        // The prompt's 37 tokens are still reported although no answer was produced.
        EXPECT_EQ(response.usage, (GenerationUsage{37, 0, 0, 0, 0}));
        std::exception_ptr failure;
        try {
            // Raises the error stored in the response, so it can be checked like one thrown by a
            // call.
            throwIfFailed(response);
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<ModelError> error = as<ModelError>(failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), "Gemini blocked the prompt (PROHIBITED_CONTENT).");
        EXPECT_EQ(error->status(), StatusCode::invalidArgument);
        // The details are the promptFeedback object alone, not the whole event around it.
        EXPECT_EQ(error->details(), R"({"blockReason":"PROHIBITED_CONTENT"})");
        // Asking again would be blocked again.
        EXPECT_FALSE(isRetryableError(failure));
    }
}

TEST_F(GeminiServer, PromptTokensOfServerToolsCountAsInput) {
    auto model = plugin.resolveModel("gemini-2.5-flash");
    for (const ServedStream &served : servedWholeAndInPieces("gemini_search_stream.sse")) {
        SCOPED_TRACE(served.how);
        server.enqueue(served.response);
        const GenerateResponse response = runTask(generate(*model, weatherRequest()));
        EXPECT_EQ(response.text(), "In Zürich it is 9 °C and cloudy ☁️, with rain after six.");
        EXPECT_EQ(response.finishReason, FinishReason::stop);
        // 11 prompt + 312 from the search, 19 answer + 44 thinking: the 386 of the provider's total.
        EXPECT_EQ(response.usage, (GenerationUsage{323, 19, 44, 0, 0}));
        // The chat's own count has no separate place for thinking: 19 answer tokens and 44
        // thinking tokens become 63 output tokens.
        EXPECT_EQ(chatTokenUsage(response.usage, pelto::AiProvider::gemini), (pelto::TokenUsage{323, 63, 0, 0}));
    }
}

TEST(GeminiUsage, ToolUsePromptIsAddedWhereTheTotalHoldsIt) {
    // The largest count a qint64 holds; adding 100 to it must stay there instead of wrapping to a
    // negative number.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    struct Case {
        const char *usage;
        qint64 input;
    };
    // In the first case 10 + 100 + 5 equals the total of 115, so the tool tokens are added. In the
    // third, 110 + 100 + 5 is 215 and exceeds 115, so they are not. A missing total counts as
    // having room, and a negative tool count is ignored.
    const Case cases[] = {
        {R"({"promptTokenCount":10,"candidatesTokenCount":5,"toolUsePromptTokenCount":100,"totalTokenCount":115})",
         110},
        {R"({"promptTokenCount":10,"candidatesTokenCount":5,"toolUsePromptTokenCount":100})", 110},
        // A total without room for the tool-use count: it is already part of the prompt count.
        {R"({"promptTokenCount":110,"candidatesTokenCount":5,"toolUsePromptTokenCount":100,"totalTokenCount":115})",
         110},
        {R"({"promptTokenCount":10,"toolUsePromptTokenCount":-100,"totalTokenCount":10})", 10},
        {R"({"promptTokenCount":9223372036854775807,"toolUsePromptTokenCount":100})", most},
    };
    for (const Case &c : cases)
        EXPECT_EQ(geminiUsage(Json::parse(c.usage)).inputTokens, c.input) << c.usage;
}
