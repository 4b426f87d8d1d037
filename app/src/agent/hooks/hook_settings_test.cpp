/*
 * Checks how settings text becomes a list of hooks, and which settings files of a project are
 * read. The parsing tests wrap one handler in the smallest settings text that can hold it, then
 * compare the problem or the values that come back. The loading tests write real files into a test
 * environment, run the loader to its end and compare both the hooks and the log lines. Those tests
 * swap the app log for a local list and put it back before they assert.
 */
#include "agent/hooks/hook_settings.h"

#include "shared/core/app_log.h"
#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::hooks;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

QList<AgentHook> parse(const QByteArray &text) {
    return parseClaudeHooks(text, HookScope::project, "/p/settings.json");
}

// Both arguments are spliced in as raw JSON, so the handler must be a complete object. A wrong
// count is only reported, not fatal: `value(0)` then gives a default hook for an empty list, where
// indexing would go out of range.
AgentHook single(const QByteArray &event, const QByteArray &handler) {
    const QList<AgentHook> hooks = parse(R"({"hooks":{")" + event + R"(":[{"hooks":[)" + handler + "]}]}}");
    EXPECT_EQ(hooks.size(), 1) << handler.toStdString();
    return hooks.value(0);
}

}  // namespace

// An expected problem of none stands for a handler that can be run.
TEST(HookSettings, GivesEachHandlerItsProblem) {
    struct Case {
        const char *event;
        const char *handler;
        std::optional<QString> problem;
    };
    // Rows without a "type" are read as command hooks. An event or type that is known but
    // unsupported gets another text than an unknown one: compare "Setup" with "Foo", and "agent"
    // with "smoke".
    const Case cases[] = {
        {"Setup", R"({"command":"x"})", "Pelto has no Setup event."},
        {"Foo", R"({"command":"x"})", "Foo isn't one of Claude Code's hook events."},
        {"Stop", R"({"type":"agent","command":"x"})", "Pelto doesn't run agent hooks."},
        {"Stop", R"({"type":"smoke","command":"x"})", "smoke isn't one of Claude Code's hook types."},
        {"SessionStart", R"({"type":"http","url":"http://h"})", "Claude Code doesn't run http hooks on SessionStart."},
        {"SessionEnd", R"({"type":"prompt","prompt":"p"})", "Claude Code doesn't run prompt hooks on SessionEnd."},
        {"Stop", R"({"command":"x","if":"y"})", "Pelto can't follow its `if`."},
        {"Stop", R"({"command":"x","shell":"zsh"})", "Pelto runs hooks in bash, not zsh."},
        {"Stop", R"({"command":"x","shell":"bash"})", std::nullopt},
        {"Stop", R"({"command":"x"})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(single(c.event, c.handler).problem, c.problem) << c.handler;
}

TEST(HookSettings, ReadsValuesWithTheirDefaults) {
    // A fraction of a second is raised to 1, not cut to 0.
    EXPECT_EQ(single("Stop", R"({"command":"x","timeout":0.2})").timeout, 1);
    // Zero, like the text "10" in the next check, counts as no time-out given, which leaves the
    // choice to the default for the hook's type.
    EXPECT_EQ(single("Stop", R"({"command":"x","timeout":0})").timeout, std::nullopt);
    EXPECT_EQ(single("Stop", R"({"command":"x","timeout":"10"})").timeout, std::nullopt);
    // 1e300 doesn't fit an integer, so the value has to be capped before it is converted.
    EXPECT_EQ(single("Stop", R"({"command":"x","timeout":1e300})").timeout, 1000000);
    // "block" on a prompt hook doesn't set the flag, so its failure won't stop anything.
    EXPECT_FALSE(single("Stop", R"({"type":"prompt","prompt":"p","onFailure":"block"})").blockOnFailure);
    const AgentHook withModel = single("Stop", R"({"command":"x","model":"m","statusMessage":"s","args":["a",2]})");
    // A command hook's model is still stored, though it is listed among the ignored keys as well.
    EXPECT_EQ(withModel.model, "m");
    EXPECT_EQ(withModel.ignoredKeys, (QStringList{"model", "statusMessage"}));
    EXPECT_EQ(withModel.args, (QStringList{"a", "2"}));
    // A blank command gives no hook at all, not one with a problem.
    EXPECT_TRUE(parse(R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"   "}]}]}})").isEmpty());
    // JSON of the wrong shape just means no hooks; only text that isn't JSON throws.
    EXPECT_TRUE(parse(R"({"hooks":[]})").isEmpty());
    EXPECT_TRUE(parse(R"({"other":1})").isEmpty());
    EXPECT_THROW(parse("{nope"), HookSettingsError);
}

TEST(HookSettings, OrdersEventsKnownFirst) {
    // The text names Foo, Stop, PreToolUse, but the hooks come back as PreToolUse, Stop, Foo.
    // Unknown events go last, and handlers of one event keep their order, s1 before s2.
    const QList<AgentHook> hooks = parse(R"({"hooks":{
        "Foo":[{"hooks":[{"command":"f"}]}],
        "Stop":[{"hooks":[{"command":"s1"},{"command":"s2"}]}],
        "PreToolUse":[{"matcher":"Bash","hooks":[{"command":"p"}]}]}})");
    QStringList summaries;
    for (const AgentHook &hook : hooks)
        summaries.append(hook.summary());
    EXPECT_EQ(summaries, (QStringList{"p", "s1", "s2", "f"}));
    EXPECT_EQ(hooks[0].matcher, "Bash");
}

TEST(HookSettings, LoadsUserThenProjectFilesAndLogsBrokenOnes) {
    TestEnvironment environment;
    environment.writeFile("home/.claude/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"user"}]}]}})");
    environment.writeFile("project/.claude/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"same"}]}]}})");
    environment.writeFile("project/.claude/settings.local.json", "{broken");
    QStringList log;
    // The function refers to the local list, so it must be replaced before this test returns.
    replaceAppLog([&log](const QString &line) { log.append(line); });
    const QList<AgentHook> hooks =
        runTask(loadAgentHooks(environment.root() + "/project", environment.root() + "/home"));
    replaceAppLog({});
    // Fatal on a mismatch, because the next lines index both hooks.
    ASSERT_EQ(hooks.size(), 2);
    EXPECT_EQ(hooks[0].scope, HookScope::user);
    EXPECT_EQ(hooks[1].scope, HookScope::project);
    EXPECT_EQ(hooks[1].source, environment.root() + "/project/.claude/settings.json");
    ASSERT_EQ(log.size(), 1);
    // Only the start is compared; what follows the colon is the error's own text.
    EXPECT_TRUE(log[0].startsWith("Failed to read the hooks in " + environment.root() +
                                  "/project/.claude/settings.local.json: "));
}

// The link sits where the project's settings belong but leads to a file outside the project
// folder. The hooks in it are skipped, and the log names both the link and its target.
TEST(HookSettings, AProjectsSettingsLinkedFromOutsideBringNoHooks) {
    TestEnvironment environment;
    const QString elsewhere =
        environment.writeFile("elsewhere/settings.json", R"({"hooks":{"Stop":[{"hooks":[{"command":"x"}]}]}})");
    QDir().mkpath(environment.root() + "/project/.claude");
    const QString linked = environment.root() + "/project/.claude/settings.json";
    ASSERT_TRUE(QFile::link(elsewhere, linked));
    QStringList log;
    replaceAppLog([&log](const QString &line) { log.append(line); });
    const QList<AgentHook> hooks = runTask(loadAgentHooks(environment.root() + "/project", std::nullopt));
    replaceAppLog({});
    EXPECT_TRUE(hooks.isEmpty());
    EXPECT_EQ(log, QStringList{"Skipped the hooks in " + linked + ": it leads to " + elsewhere + ", outside " +
                               environment.root() + "/project."});
}

// The source file is part of a hook's equality and hash. Three hooks go into the set, two of them
// from the same file, so two remain.
TEST(HookSettings, TheSameHandlerInTwoFilesGivesTwoHooks) {
    const QByteArray text = R"({"hooks":{"Stop":[{"hooks":[{"command":"same"}]}]}})";
    const auto parsed = [&text](const QString &source) {
        return parseClaudeHooks(text, HookScope::project, source).value(0);
    };
    const AgentHook shared = parsed("/p/.claude/settings.json");
    const AgentHook local = parsed("/p/.claude/settings.local.json");
    EXPECT_NE(shared, local);
    EXPECT_EQ(shared, parsed("/p/.claude/settings.json"));
    EXPECT_EQ(QSet<AgentHook>({shared, local, parsed("/p/.claude/settings.json")}).size(), 2);
}
