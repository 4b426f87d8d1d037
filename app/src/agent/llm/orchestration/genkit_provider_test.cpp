/*
 * Checks that the instance, its tool sets and the Vertex chain are replaced exactly when their
 * inputs change, and that plug-ins send what they were configured with. The GenkitProvider tests
 * drive real controllers over a scripted keyring and a preferences file, change one input at a
 * time and compare instances or chains before and after. The BuildGenkit test skips the
 * controllers and looks at requests received by a loopback server.
 */
#include "agent/llm/orchestration/genkit_provider.h"
#include "agent/llm/genkit/model_error.h"
#include "agent/llm/http/network_http_client.h"
#include "agent/llm/keys/scripted_keyring.h"
#include "agent/llm/orchestration/build_genkit.h"
#include "agent/llm/orchestration/model_config.h"
#include "agent/llm/orchestration/tool_containers.h"

#include "testing/loopback_http_server.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::llm;
using testing_support::LoopbackHttpServer;
using testing_support::runTask;
using testing_support::ScriptedResponse;

namespace {

// The objects under test, wired together. Members are destroyed in reverse order, so the tools go
// before the provider they refer to, and the provider before the two controllers it holds by
// reference. Keep that order when adding a member.
struct Scope {
    testing_support::TestEnvironment env;
    std::shared_ptr<test_support::ScriptedKeyring> keyring = std::make_shared<test_support::ScriptedKeyring>();
    std::shared_ptr<Preferences> preferences;
    std::unique_ptr<ApiKeysController> keys;
    std::unique_ptr<AiSettingsController> settings;
    std::unique_ptr<GenkitProvider> genkit;
    std::unique_ptr<ToolContainers> tools;

    // The file is written before Preferences is given its path, so a test can start from stored
    // preferences such as a keyless provider.
    explicit Scope(const QByteArray &preferencesText = "{}") {
        env.writeFile("data/preferences.json", preferencesText);
        preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
        keys = std::make_unique<ApiKeysController>(std::make_shared<KeyringStorage>(keyring), preferences);
        settings = std::make_unique<AiSettingsController>(preferences, std::make_shared<NetworkHttpClient>());
        // Without a chat client argument the provider makes its own chain, as it does by default.
        genkit = std::make_unique<GenkitProvider>(*keys, *settings);
        tools = std::make_unique<ToolContainers>(*genkit);
    }
    // "none" stands for a missing instance, which an empty list would not tell apart from an
    // instance without plug-ins.
    QStringList plugins() const { return genkit->genkit() ? genkit->genkit()->pluginNames() : QStringList{"none"}; }
};

TEST(GenkitProvider, WithoutKeysThereIsNoInstanceButStillAnActiveModel) {
    Scope scope;
    // Waits for the first read of the keys, so the missing instance below comes from having no
    // keys and not from an unfinished read.
    runTask(scope.keys->loaded());
    EXPECT_FALSE(scope.genkit->genkit());
    // Untouched settings select Gemini, whose models carry the prefix "googleai/". The name comes
    // from the settings alone, so no instance is needed.
    EXPECT_EQ(scope.genkit->activeModel().name, "googleai/" + AiSettings().model());
    try {
        scope.genkit->requireGenkit();
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE();
    } catch (const MissingApiKeyError &e) {
        EXPECT_EQ(e.provider(), AiProvider::gemini);
    }
    EXPECT_TRUE(scope.tools->tools(ToolSet::file).empty());
}

TEST(GenkitProvider, KeysAndBaseUrlsRebuildTheInstanceAndTheToolSetsFollow) {
    Scope scope;
    runTask(scope.keys->loaded());
    std::vector<genkit::Genkit *> definedOn;
    // Records the instance of each call, so the list shows both how often the set was defined and
    // on which instance.
    scope.tools->setDefiner(ToolSet::plan, [&definedOn](genkit::Genkit &instance) {
        definedOn.push_back(&instance);
        Tools tools;
        tools.push_back(instance.registry().define(genkit::Tool{{"updateTodos", "", nullptr}, {}}));
        return tools;
    });
    EXPECT_TRUE(definedOn.empty()) << "no instance, nothing to define on";
    // The spies start after the keys are loaded, so signals from construction and the first read
    // are not counted.
    QSignalSpy rebuilt(scope.genkit.get(), &GenkitProvider::genkitChanged);
    QSignalSpy toolsChanged(scope.tools.get(), &ToolContainers::changed);

    // Each save changes the key map and so causes its own rebuild, which makes two definer calls
    // by the time both are stored.
    runTask(scope.keys->save(AiProvider::anthropic, "sk-a"));
    runTask(scope.keys->save(AiProvider::openAI, "sk-o"));
    EXPECT_EQ(scope.plugins(), (QStringList{"anthropic", "openai"}));
    ASSERT_EQ(definedOn.size(), 2u);
    EXPECT_EQ(definedOn.back(), scope.genkit->genkit().get());
    EXPECT_EQ(scope.tools->tools(ToolSet::plan).size(), 1u);
    // A set without a definer stays empty even though an instance exists.
    EXPECT_TRUE(scope.tools->tools(ToolSet::terminal).empty());

    const genkit::Genkit *before = scope.genkit->genkit().get();
    runTask(scope.settings->setSandbox(false));
    EXPECT_EQ(scope.genkit->genkit().get(), before) << "other settings leave the instance alone";
    runTask(scope.settings->setBaseUrl(AiProvider::anthropic, "http://proxy.test"));
    // Comparing addresses works because the provider builds the new instance before it lets go of
    // the old one, so the two cannot share an address.
    EXPECT_NE(scope.genkit->genkit().get(), before);
    EXPECT_EQ(definedOn.size(), 3u);
    // Three rebuilds: two saved keys and one base URL. The sandbox setting adds none.
    EXPECT_EQ(rebuilt.count(), 3);
    EXPECT_EQ(toolsChanged.count(), 3);

    // Choosing a provider changes the active model's name at once, prefix included.
    runTask(scope.settings->setProvider(AiProvider::openAI));
    EXPECT_EQ(scope.genkit->activeModel().name, "openai/" + providerInfo(AiProvider::openAI).defaultModel);
}

TEST(GenkitProvider, ASetGivenItsDefinerOnceAnInstanceExistsLeavesTheOtherSetsAsTheyWere) {
    Scope scope;
    runTask(scope.keys->loaded());
    runTask(scope.keys->save(AiProvider::anthropic, "sk-a"));
    ASSERT_TRUE(scope.genkit->genkit());
    // Makes a definer for a set with a single tool. The inner lambda keeps only the pointer, which
    // holds because the names passed are string literals.
    const auto definerOf = [](const char *name) {
        return [name](genkit::Genkit &instance) {
            return Tools{instance.registry().define(genkit::Tool{{name, "", nullptr}, {}})};
        };
    };
    scope.tools->setDefiner(ToolSet::file, definerOf("readFile"));
    // A copy taken before the second definer is set, to compare with what the set holds
    // afterwards.
    const Tools files = scope.tools->tools(ToolSet::file);
    scope.tools->setDefiner(ToolSet::plan, definerOf("updateTodos"));
    EXPECT_EQ(scope.tools->tools(ToolSet::file), files) << "not defined a second time on the same instance";
    ASSERT_EQ(scope.tools->tools(ToolSet::plan).size(), 1u);

    runTask(scope.settings->setBaseUrl(AiProvider::anthropic, "http://proxy.test"));
    EXPECT_NE(scope.tools->tools(ToolSet::file), files) << "a new instance defines every set anew";
    EXPECT_EQ(scope.tools->tools(ToolSet::plan).size(), 1u);
}

// The preferences entry alone puts Vertex AI in the key map, with no key saved through the
// controller.
TEST(GenkitProvider, AKeylessVertexEntryAloneGivesTheVertexPluginAndItsOwnChain) {
    Scope scope(R"({"keyless_providers":["vertexAI"]})");
    runTask(scope.keys->loaded());
    EXPECT_EQ(scope.plugins(), QStringList{"vertex-claude"});
    const auto firstChain = scope.genkit->vertexHttpClient();
    ASSERT_TRUE(firstChain);
    // This rebuilds the instance, since the base URLs differ, but the Vertex key and address are
    // as before, so the chain must stay the same.
    runTask(scope.settings->setBaseUrl(AiProvider::openAI, "http://o.test"));
    EXPECT_EQ(scope.genkit->vertexHttpClient(), firstChain);
    // Now the address goes from unset to a project and region, so the inputs differ and a new
    // chain is due. The test still holds the first one, so its address cannot be reused.
    runTask(scope.settings->setBaseUrl(AiProvider::vertexAI, "my-project/europe-west1"));
    EXPECT_NE(scope.genkit->vertexHttpClient(), firstChain);
}

// What each plug-in sends shows that it got its key, base URL and headers.
TEST(BuildGenkit, EachProviderSendsWithItsKeyBaseUrlAndHeaders) {
    LoopbackHttpServer server;
    // Answering 400 makes each call end in a ModelError without a realistic answer body; the
    // request is recorded all the same.
    server.setHandler([](const testing_support::RecordedRequest &) { return ScriptedResponse::json("{}", 400); });
    const QString base = server.baseUrl();
    struct Case {
        AiProvider provider;
        QString key;
        QString path;
        QByteArray header;
        QByteArray value;
    };
    // Each row names one header that proves the setup. The paths show what a plug-in adds to its
    // base URL: "/a" becomes "/a/v1/messages", and "/local/v1" becomes
    // "/local/v1/chat/completions". The compatible provider has an empty key and expects an empty
    // authorization value.
    const Case cases[] = {
        {AiProvider::openAI, "sk-o", "/o/responses", "authorization", "Bearer sk-o"},
        {AiProvider::anthropic, "sk-a", "/a/v1/messages", "x-api-key", "sk-a"},
        {AiProvider::openAICompatible, "", "/local/v1/chat/completions", "authorization", ""},
        {AiProvider::openRouter, "sk-r", "/r/chat/completions", "x-title", "Pelto"},
        {AiProvider::deepSeek, "sk-d", "/d/chat/completions", "authorization", "Bearer sk-d"},
    };
    ApiKeys keys;
    const std::map<AiProvider, QString> baseUrls = {{AiProvider::openAI, base + "/o"},
                                                    {AiProvider::anthropic, base + "/a"},
                                                    {AiProvider::openAICompatible, base + "/local/v1"},
                                                    {AiProvider::openRouter, base + "/r"},
                                                    {AiProvider::deepSeek, base + "/d"}};
    // All keys go into one instance, so a plug-in that picked up another provider's key or address
    // would show up below.
    for (const Case &c : cases)
        keys.set(c.provider, c.key);
    // A plain network client replaces the chat chain, so no chat layer stands between the plug-ins
    // and the server.
    const auto instance = buildGenkit(keys, baseUrls, std::make_shared<NetworkHttpClient>());
    for (const Case &c : cases) {
        const auto model = instance->model(modelRefFor(c.provider, "m-1"));
        ASSERT_TRUE(model) << c.path.toStdString();
        genkit::GenerateRequest request;
        request.messages.push_back(genkit::Message{genkit::Role::user, {genkit::Part::makeText("hi")}});
        EXPECT_THROW(runTask(genkit::generate(*model, std::move(request))), genkit::ModelError);
        // The call above has finished, so the last recorded request is the one for this row.
        const testing_support::RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.path, c.path.toUtf8());
        EXPECT_EQ(sent.headers.value(c.header), c.value) << c.path.toStdString();
    }
    EXPECT_FALSE(instance->model(modelRefFor(AiProvider::xAI, "m-1"))) << "no key, no plug-in";
}

}  // namespace
