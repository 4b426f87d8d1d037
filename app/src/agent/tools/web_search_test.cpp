/*
 * Runs searches against a loopback server that plays the providers' streaming APIs, and checks the
 * tool's result, the request sent and what reaches the reply. The fixture builds a real framework
 * whose Anthropic and OpenAI addresses both point at that server, and `session` makes callbacks
 * that write into `recorded`. A test queues its answers, or sets a handler, before it starts a
 * search, then reads the request back from the server.
 */
#include "agent/tools/web_search.h"

#include "agent/llm/chat_http_client.h"
#include "agent/llm/genkit/model.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/agent_tool.h"
#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::tools;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// Makes one server-sent event, such as `event: message_stop`, a `data:` line and the blank line
// that ends it. There is a single `data:` prefix, so the JSON has to fit on one line; that's why
// literals written over several lines are parsed first.
QByteArray event(const Json &data) {
    return QByteArray("event: ") + QByteArray::fromStdString(data.value("type", std::string())) +
           "\ndata: " + toJsonBytes(data) + "\n\n";
}

// A Messages stream that searched: two results for one page, the first without a title, a report
// citing it, and the usage.
ScriptedResponse anthropicSearchAnswer(const QString &report) {
    QList<QByteArray> events{
        event(Json::parse(R"({"type":"message_start","message":{"id":"m","type":"message","role":"assistant",
            "content":[],"usage":{"input_tokens":900,"output_tokens":1}}})")),
        event(Json::parse(R"({"type":"content_block_start","index":0,"content_block":{"type":"web_search_tool_result",
            "tool_use_id":"s1","content":[{"type":"web_search_result","url":"https://news.example/a"},
            {"type":"web_search_result","url":"https://news.example/a","title":"Release notes"},
            {"type":"web_search_result","url":"https://blog.example/b","title":"A blog"}]}})")),
        event(Json{{"type", "content_block_stop"}, {"index", 0}}),
    };
    // An empty report leaves out the whole text block, so the answer has pages and usage but no
    // text.
    if (!report.isEmpty()) {
        events.append(event(
            Json{{"type", "content_block_start"}, {"index", 1}, {"content_block", {{"type", "text"}, {"text", ""}}}}));
        events.append(event(Json{
            {"type", "content_block_delta"}, {"index", 1}, {"delta", {{"type", "text_delta"}, {"text", report}}}}));
        events.append(event(Json::parse(R"({"type":"content_block_delta","index":1,"delta":{"type":"citations_delta",
            "citation":{"type":"web_search_result_location","url":"https://news.example/a","cited_text":"x"}}})")));
        events.append(event(Json{{"type", "content_block_stop"}, {"index", 1}}));
    }
    // This later output count stands in place of the 1 in `message_start`: the result is expected
    // to be 120, not 121.
    events.append(event(
        Json::parse(R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":120}})")));
    events.append(event(Json{{"type", "message_stop"}}));
    return ScriptedResponse::sse(events);
}

// The streamed events carry just the text. The cited page and the usage come in the closing
// `response.completed` event, so they're found only if that event is read.
ScriptedResponse openAiSearchAnswer() {
    const QByteArray done = R"({"type":"response.completed","response":{"id":"r","status":"completed","output":[
        {"id":"ws_1","type":"web_search_call","status":"completed"},
        {"id":"msg_1","type":"message","role":"assistant","status":"completed","content":[{"type":"output_text",
        "text":"Version 3 is out.","annotations":[{"type":"url_citation","url":"https://rel.example/3",
        "title":"Version 3","start_index":0,"end_index":5}]}]}],
        "usage":{"input_tokens":400,"output_tokens":60,"total_tokens":460}}})";
    return ScriptedResponse::sse(
        {event(Json::parse(R"({"type":"response.created","response":{"id":"r","status":"in_progress","output":[]}})")),
         event(Json::parse(R"({"type":"response.output_item.added","output_index":1,"item":{"id":"msg_1",
            "type":"message","role":"assistant","content":[]}})")),
         event(Json::parse(R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":1,
            "content_index":0,"delta":"Version 3 is out."})")),
         event(Json::parse(done))});
}

// Gets one entry for each callback call, so the sizes tell how often a search reported and not
// just what.
struct Recorded {
    std::vector<std::pair<TokenUsage, bool>> usage;
    std::vector<std::vector<WebSource>> sources;
};

class WebSearchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        llm::ApiKeys keys;
        keys.set(AiProvider::anthropic, "a-key");
        keys.set(AiProvider::openAI, "o-key");
        framework =
            llm::buildGenkit(keys, {{AiProvider::anthropic, server.baseUrl()}, {AiProvider::openAI, server.baseUrl()}},
                             llm::chatHttpClient([] { return false; }));
    }

    // The callbacks point at this fixture's `recorded`, so a session can't be used after its test
    // ends.
    WebSearchSession session(AiProvider provider, const QString &model) {
        WebSearchSession made;
        made.provider = provider;
        made.model = llm::modelRefFor(provider, model);
        made.addUsage = [this](const TokenUsage &usage, bool context) { recorded.usage.push_back({usage, context}); };
        made.addSources = [this](const std::vector<WebSource> &sources) { recorded.sources.push_back(sources); };
        return made;
    }

    Json lastBody() const { return Json::parse(server.requests().last().body.toStdString()); }

    LoopbackHttpServer server;
    std::shared_ptr<genkit::Genkit> framework;
    Recorded recorded;
};

// Just after local midnight the dated line names the new day.
QDateTime justAfterMidnight() { return QDateTime(QDate(2026, 3, 1), QTime(0, 0, 5)); }

TEST_F(WebSearchFixture, AnthropicSearchReportsMergedSourcesAndSideUsage) {
    server.enqueue(anthropicSearchAnswer("Release 2 shipped on 2026-02-27 (Release notes, https://news.example/a)."));
    const Json result = runTask(runWebSearch(*framework, nullptr, "latest release",
                                             session(AiProvider::anthropic, "claude-sonnet-4-5"), justAfterMidnight));

    // The stream lists three results, two of them for the same page. They come back as one entry,
    // which takes its title from the second because the first has none, and the order of first
    // appearance is kept.
    EXPECT_EQ(result,
              Json::parse(R"({"results":"Release 2 shipped on 2026-02-27 (Release notes, https://news.example/a).",
        "sources":[{"url":"https://news.example/a","title":"Release notes"},{"url":"https://blog.example/b","title":"A blog"}]})"));
    const Json body = lastBody();
    EXPECT_EQ(body["max_tokens"], 32000);
    EXPECT_EQ(body["tools"].back()["name"], "web_search");
    EXPECT_TRUE(body["system"].dump().find("You search the web for another agent") != std::string::npos);
    EXPECT_EQ(body["messages"][0]["content"][0]["text"], "Today is 2026-03-01.\n\nlatest release");
    ASSERT_EQ(recorded.usage.size(), 1u);
    EXPECT_EQ(recorded.usage[0].first.output, 120);
    EXPECT_GT(recorded.usage[0].first.input, 0);
    EXPECT_FALSE(recorded.usage[0].second) << "a side request leaves the context size alone";
    ASSERT_EQ(recorded.sources.size(), 1u);
    EXPECT_EQ(recorded.sources[0].size(), 2u);
    // The citation in the stream names the first page, so the merged entry has to carry the mark.
    EXPECT_TRUE(recorded.sources[0][0].cited);
}

TEST_F(WebSearchFixture, OpenAiResponsesSearch) {
    server.enqueue(openAiSearchAnswer());
    const Json result =
        runTask(runWebSearch(*framework, nullptr, "version", session(AiProvider::openAI, "gpt-5"), justAfterMidnight));
    EXPECT_EQ(result, Json::parse(R"({"results":"Version 3 is out.",
        "sources":[{"url":"https://rel.example/3","title":"Version 3"}]})"));
    EXPECT_EQ(lastBody()["tools"], Json::parse(R"([{"type":"web_search"}])"));
    ASSERT_EQ(recorded.usage.size(), 1u);
    EXPECT_EQ(recorded.usage[0].first.input, 400);
    EXPECT_EQ(recorded.usage[0].first.output, 60);
}

TEST_F(WebSearchFixture, AChatRequestAlongsideGetsNoSearchTool) {
    // The search's answer waits, so the chat's request goes out while the search runs.
    server.setHandler([](const testing_support::RecordedRequest &request) {
        // Tells the two requests apart by their bodies, since both go to the same address. If the
        // search leaked its tool into the chat's request, the chat would get the slow answer and
        // the wrong text.
        if (!request.body.contains("web_search"))
            return anthropicSearchAnswer("Plain answer.");
        ScriptedResponse slow = anthropicSearchAnswer("Found it.");
        for (auto &chunk : slow.chunks)
            chunk.delayMs = 100;
        return slow;
    });
    // A QCoro task starts running when it's called, not when it's awaited, so the search is
    // already under way while the chat's request is made.
    QCoro::Task<Json> searching =
        runWebSearch(*framework, nullptr, "q", session(AiProvider::anthropic, "claude-sonnet-4-5"));
    genkit::GenerateRequest chat;
    chat.messages.push_back({genkit::Role::user, {genkit::Part::makeText("hello")}});
    std::shared_ptr<genkit::Model> model =
        framework->model(llm::modelRefFor(AiProvider::anthropic, "claude-sonnet-4-5"));
    const genkit::GenerateResponse plain = runTask(genkit::generate(*model, chat));
    EXPECT_EQ(plain.text(), "Plain answer.");
    EXPECT_EQ(runTask(std::move(searching))["results"], "Found it.");
    ASSERT_EQ(server.requests().size(), 2);
    int searches = 0;
    for (const testing_support::RecordedRequest &request : server.requests()) {
        const Json body = Json::parse(request.body.toStdString());
        const bool plainChat = body["messages"][0]["content"].dump().find("hello") != std::string::npos;
        // Checks both directions at once: the search has to carry tools and the chat has to carry
        // none.
        EXPECT_EQ(body.contains("tools"), !plainChat);
        searches += plainChat ? 0 : 1;
    }
    EXPECT_EQ(searches, 1);
}

// The counts in `recorded` add up over the whole test. The empty report brings usage to 1, and it
// has to be 1 still at the end, which shows that neither the overloaded answer nor the cancelled
// search added any.
TEST_F(WebSearchFixture, FailuresAndEmptyReports) {
    // An empty report still hands on what the search found.
    server.enqueue(anthropicSearchAnswer(""));
    EXPECT_EQ(runTask(runWebSearch(*framework, nullptr, "q", session(AiProvider::anthropic, "claude-sonnet-4-5"))),
              Json({{"error", "The search returned nothing."}}));
    EXPECT_EQ(recorded.sources.size(), 1u);
    EXPECT_EQ(recorded.usage.size(), 1u);

    server.enqueue(
        ScriptedResponse::json(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", 529));
    const Json failed =
        runTask(runWebSearch(*framework, nullptr, "q", session(AiProvider::anthropic, "claude-sonnet-4-5")));
    EXPECT_TRUE(failed.value("error", QString()).startsWith("The search failed: ")) << failed.dump();

    // A cancelled search fails and adds no usage.
    ScriptedResponse hanging;
    hanging.hangBeforeHeaders = true;
    server.enqueue(hanging);
    auto cancel = std::make_shared<llm::CancelToken>();
    // The server holds back its headers, so nothing but this cancel, 100 ms in, is there to end
    // the request.
    QTimer::singleShot(100, cancel.get(), [cancel] { cancel->cancel(); });
    const Json cancelled =
        runTask(runWebSearch(*framework, cancel, "q", session(AiProvider::anthropic, "claude-sonnet-4-5")));
    EXPECT_TRUE(cancelled.value("error", QString()).startsWith("The search failed: ")) << cancelled.dump();
    EXPECT_EQ(recorded.usage.size(), 1u);
}

// The first two calls have a session but no usable query, one blank and one absent. The third has
// a query but an empty context. The server's empty list shows that all three were turned away
// before the model was asked.
TEST_F(WebSearchFixture, TheToolChecksItsInputBeforeAnyRequest) {
    const std::shared_ptr<const genkit::Tool> tool = defineWebSearchTool(*framework);
    genkit::ToolContext context;
    context[QString::fromLatin1(runtime::kWebSearchSessionKey)] = session(AiProvider::anthropic, "claude-sonnet-4-5");
    EXPECT_EQ(runTask(tool->run(Json{{"query", "  \t"}}, context)), Json({{"error", "`query` is required."}}));
    EXPECT_EQ(runTask(tool->run(Json::object(), context)), Json({{"error", "`query` is required."}}));
    EXPECT_EQ(runTask(tool->run(Json{{"query", "news"}}, {})),
              Json({{"error", "Searching the web isn't available here."}}));
    EXPECT_TRUE(server.requests().isEmpty());
}

// OpenAI has no options of its own, and its search test shows that the `web_search` tool is sent
// all the same.
TEST(WebSearchConfig, PerProvider) {
    EXPECT_EQ(searchConfig(AiProvider::gemini), Json({{"googleSearch", true}}));
    EXPECT_EQ(searchConfig(AiProvider::anthropic), llm::longOutputConfig(AiProvider::anthropic));
    EXPECT_EQ(searchConfig(AiProvider::vertexAI), llm::longOutputConfig(AiProvider::anthropic));
    EXPECT_EQ(searchConfig(AiProvider::openAI), std::nullopt);
}

}  // namespace
