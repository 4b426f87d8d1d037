/*
 * Runs the model list against a loopback server with real key and settings controllers over a
 * temporary data folder. It follows the first read, a read caused by a key change, and one caused
 * by a settings change. A list for another provider stands beside it to show that it sends
 * nothing.
 */
#include "agent/llm/catalog/server_models_list.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/scripted_keyring.h"

#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::llm;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;
using testing_support::waitUntil;

namespace {

TEST(ServerModelsList, ReadsTheServerAgainWhenTheSettingsOrKeysChange) {
    testing_support::TestEnvironment env;
    LoopbackHttpServer server;
    env.writeFile("data/preferences.json", "{}");
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    auto keyring = std::make_shared<test_support::ScriptedKeyring>();
    keyring->items["openaicompatible_api_key"] = "local-key";
    ApiKeysController keys(std::make_shared<KeyringStorage>(keyring), preferences);
    AiSettingsController settings(preferences, std::make_shared<NetworkHttpClient>());
    runTask(settings.setBaseUrl(AiProvider::openAICompatible, server.baseUrl() + "/v1/"));

    // The answer must be queued before the list is made, because the constructor starts reading at
    // once.
    server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"qwen"},{"id":"llama"}]})"));
    ServerModelsList list(AiProvider::openAICompatible, keys, settings, std::make_shared<NetworkHttpClient>());
    // The answer can't have been taken in yet, so the list still reports none rather than empty.
    EXPECT_FALSE(list.models());
    ASSERT_TRUE(waitUntil([&list] { return list.models().has_value(); }));
    EXPECT_EQ(*list.models(), (QStringList{"llama", "qwen"}));
    EXPECT_EQ(server.requests().last().path, "/v1/models");
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer local-key");

    server.enqueue(ScriptedResponse::json(R"({"data":[{"id":"mistral"}]})"));
    // Saving an empty key removes it, and the change alone must trigger the read, now without an
    // authorization header.
    runTask(keys.save(AiProvider::openAICompatible, ""));
    ASSERT_TRUE(waitUntil([&list] { return list.models() == QStringList{"mistral"}; }));
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));

    ServerModelsList other(AiProvider::openRouter, keys, settings, std::make_shared<NetworkHttpClient>());
    // This list is settled as soon as it is constructed, with no waiting.
    EXPECT_EQ(other.models(), QStringList{});
    const auto asked = server.requests().size();
    // The sandbox setting has no bearing on the server, but any settings change causes a read.
    // With two lists alive, exactly one more request shows that only one of them reacted.
    runTask(settings.setSandbox(false));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == asked + 1; }));
    EXPECT_EQ(server.requests().size(), asked + 1) << "only the compatible server's list reads again";
}

}  // namespace
