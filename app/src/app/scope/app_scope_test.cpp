/*
 * Runs the scope on a preferences file in a test folder and a scripted keyring. One test checks
 * that controllers are made on first request and then kept, the other that a decision made through
 * one scope is found by a second scope on the same file. Asking for a controller can have effects,
 * so the order of the calls matters in both.
 */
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
    // Has to stand before the first accessor call, as that may already reach the keyring.
    EXPECT_TRUE(keyring->calls.isEmpty()) << "nothing is read before something asks";

    llm::ToolContainers &tools = scope.toolContainers();
    EXPECT_EQ(&tools, &scope.toolContainers());
    EXPECT_EQ(&scope.apiKeys(), &scope.apiKeys());
    EXPECT_EQ(scope.preferences(), preferences);
    // The instance can still be null when first asked for, so this polls; the assert keeps the
    // next line from dereferencing null.
    ASSERT_TRUE(testing_support::waitUntil([&scope] { return scope.genkit().genkit() != nullptr; }));
    EXPECT_EQ(scope.genkit().genkit()->pluginNames(), QStringList{"deepseek"});
    QStringList fileTools;
    for (const auto &tool : tools.tools(llm::ToolSet::file))
        fileTools.append(tool->definition.name);
    // The comparison is exact, so it also fixes the order: file tools first, then search tools.
    EXPECT_EQ(fileTools, QStringList({"readFile", "writeFile", "editFile", "applyPatch", "listDirectory", "glob",
                                      "repoMap", "grep"}));

    runTask(scope.aiSettings().setProvider(AiProvider::deepSeek));
    EXPECT_EQ(scope.genkit().activeModel().name, "deepseek/" + providerInfo(AiProvider::deepSeek).defaultModel);
}

// The user's hooks come from the home folder and need no approval; a project hook's approval lands
// in the scope's preferences, where a later run finds it.
TEST(AppScope, HookApprovalsLiveInThePreferences) {
    testing_support::TestEnvironment env;
    env.writeFile("home/.claude/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"user-hook"}]}]}})");
    env.writeFile("p/.claude/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"project-hook"}]}]}})");
    const QString project = env.root() + "/p";
    env.writeFile("data/preferences.json", "{}");
    const QString file = env.dataDir() + "/preferences.json";
    {
        // The block ends this scope before the next one opens the file, so the second scope can
        // know the approval only from what was stored.
        AppScope scope(std::make_shared<Preferences>(file), std::make_shared<llm::test_support::ScriptedKeyring>());
        const QList<hooks::AgentHook> allowed = runTask(scope.agentHooks().allowedFor(project));
        ASSERT_EQ(allowed.size(), 1);
        EXPECT_EQ(allowed[0].command, "user-hook");
        runTask(scope.agentHooks().decide(project, runTask(scope.agentHooks().needingApproval(project)), true));
    }
    AppScope restarted(std::make_shared<Preferences>(file), std::make_shared<llm::test_support::ScriptedKeyring>());
    // Two now: the user's hook as before, plus the approved project hook.
    EXPECT_EQ(runTask(restarted.agentHooks().allowedFor(project)).size(), 2);
    EXPECT_TRUE(runTask(restarted.agentHooks().needingApproval(project)).isEmpty());
}

}  // namespace
