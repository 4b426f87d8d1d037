#include "app/scope/app_scope.h"
#include "agent/llm/keys/scripted_keyring.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

using namespace pelto;
using testing_support::runTask;

namespace {

TEST(AppScope, MakesEachControllerOnceAndTheInstanceFollowsTheKeys) {
    testing_support::TestEnvironment env;
    auto keyring = std::make_shared<llm::test_support::ScriptedKeyring>();
    keyring->items["deepseek_api_key"] = "dk";
    env.writeFile("data/preferences.json", "{}");
    auto preferences = std::make_shared<Preferences>(env.dataDir() + "/preferences.json");
    AppScope scope(preferences, keyring);
    EXPECT_TRUE(keyring->calls.isEmpty()) << "nothing is read before something asks";

    llm::ToolContainers &tools = scope.toolContainers();
    EXPECT_EQ(&tools, &scope.toolContainers());
    EXPECT_EQ(&scope.apiKeys(), &scope.apiKeys());
    EXPECT_EQ(scope.preferences(), preferences);
    ASSERT_TRUE(testing_support::waitUntil([&scope] { return scope.genkit().genkit() != nullptr; }));
    EXPECT_EQ(scope.genkit().genkit()->pluginNames(), QStringList{"deepseek"});
    QStringList fileTools;
    for (const auto &tool : tools.tools(llm::ToolSet::file))
        fileTools.append(tool->definition.name);
    EXPECT_EQ(fileTools, QStringList({"readFile", "writeFile", "editFile", "applyPatch", "listDirectory", "glob",
                                      "repoMap", "grep"}));

    runTask(scope.aiSettings().setProvider(AiProvider::deepSeek));
    EXPECT_EQ(scope.genkit().activeModel().name, "deepseek/" + providerInfo(AiProvider::deepSeek).defaultModel);
}

}  // namespace
