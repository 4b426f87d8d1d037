/*
 * Checks the two readers of model data: the price catalog and a server's model list. The parsers
 * are fed literal documents, each packing several malformed entries beside good ones. The server
 * list is also fetched from a loopback server, to see the request that is sent and the empty
 * result after each kind of failure.
 */
#include "agent/llm/catalog/model_catalog.h"
#include "agent/llm/catalog/server_models.h"
#include "agent/llm/http/network_http_client.h"

#include "testing/loopback_http_server.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::llm;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// "shared" is priced by two providers and takes 3 and 15 from anthropic, although openrouter
// stands first in the text. "text-input" has a textual price under anthropic, so the one from
// google is used. "text-cache" only loses its cache price, and "elsewhere" is dropped because its
// provider isn't among those read.
TEST(ModelCatalog, TakesTheFirstUsablePriceInProviderOrder) {
    const ModelPrices prices = parseModelCatalog(R"({
        "openrouter": {"models": {"shared": {"cost": {"input": 9, "output": 9}}}},
        "anthropic": {"models": {
            "shared": {"cost": {"input": 3, "output": 15, "cache_read": 0.3}},
            "no-output": {"cost": {"input": 1}},
            "text-input": {"cost": {"input": "1", "output": 2}},
            "text-cache": {"cost": {"input": 1, "output": 2, "cache_read": "0.1"}},
            "no-cost": {"name": "x"},
            "not-an-object": 4}},
        "google": {"models": {"text-input": {"cost": {"input": 0.5, "output": 1}}}},
        "some-other-host": {"models": {"elsewhere": {"cost": {"input": 1, "output": 1}}}},
        "openai": "not an object"})");
    const ModelPrices expected = {
        {"shared", ModelPrice{3, 15, 0.3}},
        {"text-cache", ModelPrice{1, 2, std::nullopt}},
        {"text-input", ModelPrice{0.5, 1, std::nullopt}},
    };
    EXPECT_EQ(prices, expected);
}

// The cases cover the three ways to fail: text that doesn't parse, a top level that isn't an
// object, and a document left without a price. The last happens with an incomplete cost as well as
// with an unlisted provider.
TEST(ModelCatalog, UnusableDocumentsFailWithASentence) {
    const std::pair<QByteArray, QString> cases[] = {
        {"", "The model catalog isn't valid JSON."},
        {"{\"anthropic\":", "The model catalog isn't valid JSON."},
        {"[]", "The model catalog isn't a JSON object."},
        {R"({"anthropic":{"models":{"m":{"cost":{"output":1}}}}})", "The model catalog lists no prices."},
        {R"({"elsewhere":{"models":{"m":{"cost":{"input":1,"output":1}}}}})", "The model catalog lists no prices."},
    };
    for (const auto &[text, message] : cases) {
        try {
            parseModelCatalog(text);
            // Reaching this line means nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << text.toStdString();
        } catch (const ModelCatalogError &e) {
            EXPECT_EQ(e.message(), message) << text.toStdString();
        }
    }
}

TEST(ServerModels, ReadsDistinctTrimmedNamesInOrder) {
    // In the first case the name of "llama3" is trimmed, the repeated "a" appears once, the number
    // 7 and the bare "c" give nothing, a null id falls through to the name "b", and a blank id is
    // dropped. A null data falls back to models, but a usable data hides models altogether.
    const std::pair<QByteArray, QStringList> cases[] = {
        {R"({"models":[{"name":" llama3 "},{"id":"a"},{"id":"a"},{"model":7},{"id":null,"name":"b"},"c",{"id":"  "}]})",
         {"a", "b", "llama3"}},
        {R"({"data":null,"models":[{"model":"qwen"}]})", {"qwen"}},
        {R"({"data":[{"id":"z"},{"id":"Y"}],"models":[{"id":"ignored"}]})", {"Y", "z"}},
        {R"({"data":{"id":"x"}})", {}},
        {R"([{"id":"x"}])", {}},
        {"not json", {}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseServerModels(text), expected) << text.toStdString();
}

TEST(ServerModels, AsksTheServerOnceAndGivesNothingWhenItFailsOrStalls) {
    LoopbackHttpServer server;
    auto client = std::make_shared<NetworkHttpClient>();
    server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"m2"},{"id":"m1"}]})"));
    // The spaces and surplus slashes around the address must vanish, so that the path asked for is
    // exactly /v1/models.
    EXPECT_EQ(runTask(fetchServerModels(client, " " + server.baseUrl() + "/v1/// ", "k-1")), (QStringList{"m1", "m2"}));
    server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"m"}]})"));
    EXPECT_EQ(runTask(fetchServerModels(client, server.baseUrl() + "/v1", "")), QStringList{"m"});
    // Two requests for two calls show that neither call asks twice; the assertion also guards the
    // indexing below.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, "/v1/models");
    EXPECT_EQ(server.requests()[1].path, "/v1/models");
    EXPECT_EQ(server.requests()[0].headers.value("authorization"), "Bearer k-1");
    EXPECT_FALSE(server.requests()[1].headers.contains("authorization"));

    ScriptedResponse stalled = ScriptedResponse::json("{}");
    stalled.hangBeforeHeaders = true;
    server.enqueue(stalled);
    // The server never starts its answer, so only the short limit ends this call.
    EXPECT_EQ(runTask(fetchServerModels(client, server.baseUrl(), "", std::chrono::milliseconds(300))), QStringList{});
    // The body alone would give "m"; the 401 status is what makes the result empty.
    server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"m"}]})", 401));
    EXPECT_EQ(runTask(fetchServerModels(client, server.baseUrl(), "")), QStringList{});

    // Nothing listens on the port of a server that has gone.
    QString gone;
    {
        // The server lives only for this block, which leaves behind an address whose port has been
        // closed.
        LoopbackHttpServer closed;
        gone = closed.baseUrl();
    }
    EXPECT_EQ(runTask(fetchServerModels(client, gone, "")), QStringList{});
}

}  // namespace
