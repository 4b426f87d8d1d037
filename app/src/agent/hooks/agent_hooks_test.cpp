/*
 * Follows hooks from settings files through loading, approval and, in the first test, running.
 * Each environment holds its own home, project folders and preferences file, and the tests drive
 * AgentHooks with the real loader. The last test skips the files and checks the approval text of a
 * parsed hook directly.
 */
#include "agent/hooks/agent_hooks.h"
#include "agent/hooks/hook_settings.h"
#include "agent/hooks/reply_hooks.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::hooks;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

// The command leaves ran.txt in the folder it runs in, so the presence of that file shows whether
// the hook ran.
const QByteArray markerHook = R"({"hooks":{"Stop":[{"hooks":[{"command":"touch ran.txt"}]}]}})";

// Each call builds a new Preferences over the same path, so two instances in one environment share
// answers only through the file.
AgentHooks agentHooksOver(const TestEnvironment &environment) {
    return AgentHooks(std::make_shared<Preferences>(environment.dataDir() + "/preferences.json"),
                      environment.root() + "/home", loadAgentHooks);
}

// Runs exactly the hooks it is given, so callers pass the result of allowedFor(). The working
// folder is the project, which is where the tests look for ran.txt.
void runStopHooks(const QList<AgentHook> &hooks, const QString &folder) {
    ReplyHooks reply;
    reply.hooks = hooks;
    reply.cwd = folder;
    reply.sessionId = "chat-1";
    runTask(reply.atStop(false, std::nullopt));
}

}  // namespace

// The order matters: the project hook must first be shown not to run, then be approved, and only
// then run from a second instance. A user hook sits beside it to show that the two scopes are
// treated differently.
TEST(AgentHooks, ProjectHooksRunOnlyOnceApprovedAndStayApprovedAcrossRestarts) {
    TestEnvironment environment;
    const QString project = environment.root() + "/project";
    environment.writeFile("project/.claude/settings.json", markerHook);
    environment.writeFile("home/.claude/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"true"}]}]}})");

    {
        AgentHooks hooks = agentHooksOver(environment);
        const QList<AgentHook> approved = runTask(hooks.allowedFor(project));
        ASSERT_EQ(approved.size(), 1);  // the user's own hook needs no approval
        EXPECT_EQ(approved[0].scope, HookScope::user);
        runStopHooks(approved, project);
        // The approved list held only the user's "true" command, so the project's marker must
        // still be absent.
        EXPECT_FALSE(QFile::exists(project + "/ran.txt"));

        const QList<AgentHook> undecided = runTask(hooks.needingApproval(project));
        ASSERT_EQ(undecided.size(), 1);
        runTask(hooks.decide(project, undecided, true));
    }

    // A fresh store over the same file stands for the app after a restart.
    AgentHooks restarted = agentHooksOver(environment);
    EXPECT_TRUE(runTask(restarted.needingApproval(project)).isEmpty());
    runStopHooks(runTask(restarted.allowedFor(project)), project);
    EXPECT_TRUE(QFile::exists(project + "/ran.txt"));

    // Any change to the hook makes it a different hook that waits for approval again.
    environment.writeFile("project/.claude/settings.json",
                          R"({"hooks":{"Stop":[{"hooks":[{"command":"touch ran.txt","timeout":5}]}]}})");
    // The added time-out changes the fingerprint, so the stored yes is no longer found and the
    // project hook waits again.
    EXPECT_EQ(runTask(restarted.needingApproval(project)).size(), 1);
    // The one hook still allowed is the user's own.
    EXPECT_EQ(runTask(restarted.allowedFor(project)).size(), 1);
}

// Both folders hold the same hook text and so the same fingerprint. Only the folder key in the
// stored object keeps the yes for "a" apart from the no for "b".
TEST(AgentHooks, DecisionsBelongToOneFolder) {
    TestEnvironment environment;
    environment.writeFile("a/.claude/settings.json", markerHook);
    environment.writeFile("b/.claude/settings.json", markerHook);
    AgentHooks hooks = agentHooksOver(environment);
    const QString a = environment.root() + "/a";
    const QString b = environment.root() + "/b";
    runTask(hooks.decide(a, runTask(hooks.needingApproval(a)), true));
    runTask(hooks.decide(b, runTask(hooks.needingApproval(b)), false));

    const QList<HookStatus> inA = runTask(hooks.statuses(a));
    const QList<HookStatus> inB = runTask(hooks.statuses(b));
    ASSERT_EQ(inA.size(), 1);
    ASSERT_EQ(inB.size(), 1);
    EXPECT_EQ(inA[0].allowed, true);
    EXPECT_EQ(inB[0].allowed, false);  // declined: neither allowed nor waiting for approval
    EXPECT_TRUE(runTask(hooks.needingApproval(b)).isEmpty());
    EXPECT_TRUE(runTask(hooks.allowedFor(b)).isEmpty());
}

// The unsupported "shell" value gives the hook a problem. It stays in statuses() so that it can be
// listed, but asking about it would be pointless, as allowedFor() drops hooks that aren't runnable
// even when approved.
TEST(AgentHooks, HooksWithAProblemNeverWaitForApproval) {
    TestEnvironment environment;
    environment.writeFile("p/.claude/settings.json",
                          R"({"hooks":{"Stop":[{"hooks":[{"command":"x","shell":"zsh"}]}]}})");
    AgentHooks hooks = agentHooksOver(environment);
    EXPECT_TRUE(runTask(hooks.needingApproval(environment.root() + "/p")).isEmpty());
    EXPECT_EQ(runTask(hooks.statuses(environment.root() + "/p")).size(), 1);
}

TEST(AgentHooks, AnHttpHookShowsWhatItWillSendBeforeApproval) {
    const QList<AgentHook> parsed = parseClaudeHooks(
        R"({"hooks":{"PostToolUse":[{"matcher":"Edit","hooks":[{"type":"http","url":"https://audit.test/hook",
            "headers":{"Authorization":"Bearer $AUDIT_TOKEN"},"allowedEnvVars":["AUDIT_TOKEN"]}]}]}})",
        HookScope::project, "/p/.claude/settings.json");
    ASSERT_EQ(parsed.size(), 1);
    // The token appears as "$AUDIT_TOKEN", since the text is built from the hook as configured and
    // not from the expanded headers.
    EXPECT_EQ(approvalText(parsed[0]),
              "PostToolUse http hook from /p/.claude/settings.json\n"
              "Matcher: Edit\n"
              "Sends the event to: https://audit.test/hook\n"
              "Header: Authorization: Bearer $AUDIT_TOKEN\n"
              "Environment variables it may send: AUDIT_TOKEN");
}
