/*
 * Checks the loader against real files in a temporary home and project: a full fixture first, then
 * small files written by each test. The checks cover what is in force, what is held and which
 * problems are named, and most compare whole lists, so the merge order is tested along with the
 * content. Approvals run through ProjectRuleApprovals and a preferences file, as fingerprints
 * handed to the loader.
 */
#include "agent/permissions/agent_rules_loader.h"
#include "agent/permissions/allow_rules_file.h"
#include "agent/permissions/project_rule_approvals.h"
#include "shared/core/app_log.h"

#include "testing/test_environment.h"
#include "testing/wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::permissions;
using testing_support::runTask;
using testing_support::TestEnvironment;

namespace {

// The fixture's home folder becomes the test's HOME; its project is root()/project.
QString copyFixture(const TestEnvironment &environment) {
    const QString fixture =
        qEnvironmentVariable("PELTO_TEST_SOURCE_DIR") + "/app/src/agent/permissions/testdata/rules_fixture";
    environment.copyFolder(fixture + "/home", "home");
    return environment.copyFolder(fixture + "/project", "project");
}

// Redirects the app log into `lines` for the scope of a test. The installed function holds `this`,
// so the destructor must take it out again before the object is gone.
class LogCapture {
public:
    LogCapture() {
        replaceAppLog([this](const QString &line) { lines.append(line); });
    }
    ~LogCapture() { replaceAppLog({}); }
    QStringList lines;
};

// Runs the asynchronous entry point over the full fixture, so the worker path is covered here and
// the other tests can call the synchronous one.
TEST(AgentRulesLoader, MergesTheUsersAndTheProjectsFilesAndHoldsWhatWidensReach) {
    TestEnvironment environment;
    const QString project = copyFixture(environment);
    LogCapture log;
    const LoadedAgentRules loaded = runTask(loadAgentCommandRules(project, environment.home(), {}));
    const AgentCommandRules &rules = loaded.rules;

    // The project's "Bash(python3:*)" is missing here because nothing is approved; it turns up in
    // `held` below.
    EXPECT_EQ(rules.allowPrefixes, QStringList({"npm test", "make build", "make check"}));
    EXPECT_EQ(rules.askCommands, QStringList({"git push", "docker"}));
    EXPECT_EQ(rules.denyCommands, QStringList({"rm", "curl", "ssh", "git reset --hard"}));
    EXPECT_EQ(rules.denyMcpTools, QStringList({"mcp__prod_db"}));
    EXPECT_EQ(rules.allowDomains, QStringList({"docs.example.org"}));
    EXPECT_EQ(rules.allowPaths, (std::vector<ClaudePathRule>{{ClaudePathTool::read, "~/.ssh/config"}}));
    // The user's settings fill both lists; the project's "Read(**)" is in neither while it is
    // held.
    EXPECT_EQ(rules.ownAllowPaths, rules.allowPaths);
    // aiIgnoreRules lists the patterns for reading before it repeats them for editing, and the
    // comparison depends on that order.
    EXPECT_EQ(rules.askPaths, (std::vector<ClaudePathRule>{{ClaudePathTool::read, "secrets/"},
                                                           {ClaudePathTool::read, "*.key"},
                                                           {ClaudePathTool::edit, "secrets/"},
                                                           {ClaudePathTool::edit, "*.key"}}));
    EXPECT_TRUE(rules.additionalDirectories.isEmpty());

    // Stops the test on a wrong count, since the lines below index the list. Entries of "allow"
    // come before "additionalDirectories", the order of the loop in addProjectSettings.
    ASSERT_EQ(loaded.held.size(), 3u);
    EXPECT_EQ(loaded.held[0].file, project + "/.claude/settings.json");
    EXPECT_EQ(loaded.held[0].entry, "Bash(python3:*)");
    EXPECT_EQ(loaded.held[0].fingerprint, R"~(["allow","Bash(python3:*)"])~");
    EXPECT_EQ(loaded.held[0].rules.allowPrefixes, QStringList({"python3"}));
    EXPECT_EQ(loaded.held[1].entry, "Read(**)");
    EXPECT_EQ(loaded.held[2].key, "additionalDirectories");
    EXPECT_EQ(loaded.held[2].rules.additionalDirectories, QStringList({"../shared"}));

    // The malformed local settings and the broken Codex call are named with file and line; the
    // rest of the Codex file and every other file still apply.
    QStringList sentences;
    for (const RuleFileProblem &problem : loaded.problems)
        sentences.append(problem.sentence());
    ASSERT_EQ(sentences.size(), 2) << sentences.join("\n").toStdString();
    EXPECT_EQ(sentences[0], "Skipped a prefix_rule call in " + environment.home() +
                                "/.codex/rules/b_network.rules, line 3: it has no decision");
    // Only the start is compared, because the rest is the JSON library's own wording.
    EXPECT_TRUE(sentences[1].startsWith("Failed to read the command rules in " + project +
                                        "/.claude/settings.local.json, line 4: "))
        << sentences[1].toStdString();
    // A problem is logged at the moment it is recorded, so the two lists agree in order too.
    EXPECT_EQ(log.lines, sentences);
}

TEST(AgentRulesLoader, ApprovedProjectEntriesApplyInTheirPlace) {
    TestEnvironment environment;
    const QString project = copyFixture(environment);
    auto preferences = std::make_shared<Preferences>(environment.dataDir() + "/preferences.json");
    ProjectRuleApprovals approvals(preferences);
    runTask(approvals.decide(project,
                             {projectRuleFingerprint("allow", "Bash(python3:*)"),
                              projectRuleFingerprint("additionalDirectories", "../shared")},
                             true));
    // The same entry approved for another folder must not count here, which is why "Read(**)" is
    // still held below.
    runTask(approvals.decide("/elsewhere", {projectRuleFingerprint("allow", "Read(**)")}, true));
    LogCapture log;
    const LoadedAgentRules loaded = readAgentCommandRules(project, environment.home(), approvals.approved(project));
    // "python3" comes last: the project's files are read after the user's, and an approved entry
    // is merged where it is met.
    EXPECT_EQ(loaded.rules.allowPrefixes, QStringList({"npm test", "make build", "make check", "python3"}));
    EXPECT_EQ(loaded.rules.additionalDirectories, QStringList({"../shared"}));
    ASSERT_EQ(loaded.held.size(), 1u);
    EXPECT_EQ(loaded.held[0].entry, "Read(**)");

    // Taking an approval back holds the entry again; a changed entry is a new one.
    runTask(approvals.decide(project, {projectRuleFingerprint("allow", "Bash(python3:*)")}, false));
    EXPECT_EQ(approvals.approved(project),
              QSet<QString>({projectRuleFingerprint("additionalDirectories", "../shared")}));
    // A second Preferences reads the file afresh, which shows that the decisions reached the disk
    // and not just memory.
    EXPECT_EQ(Preferences(environment.dataDir() + "/preferences.json").value(ProjectRuleApprovals::key),
              preferences->value(ProjectRuleApprovals::key));
}

// Home is left out, so "npm test" can only come from the project's settings: granting must both
// write the rule there and approve it. The entry already in the file gets no approval along with
// it.
TEST(AgentRulesLoader, ARuleTheUserGrantedIsNotHeld) {
    TestEnvironment environment;
    const QString project = environment.root() + "/p";
    environment.writeFile("p/.claude/settings.local.json", R"~({"permissions": {"allow": ["Bash(make:*)"]}})~");
    ProjectRuleApprovals approvals(std::make_shared<Preferences>(environment.dataDir() + "/preferences.json"));
    runTask(grantProjectAllowRule(project, bashAllowRule("npm test"), approvals));
    const LoadedAgentRules loaded = readAgentCommandRules(project, std::nullopt, approvals.approved(project));
    EXPECT_EQ(loaded.rules.allowPrefixes, QStringList({"npm test"}));
    ASSERT_EQ(loaded.held.size(), 1u);
    EXPECT_EQ(loaded.held[0].entry, "Bash(make:*)");
}

// Three of the inputs are odd but raise no problem: an array under "permissions", user settings
// that are an array, and a folder bearing an ignore file's name.
TEST(AgentRulesLoader, MissingFoldersAndOddFilesGiveNothingQuietly) {
    TestEnvironment environment;
    environment.writeFile("p/.claude/settings.json", R"({"permissions": []})");
    environment.writeFile("p/.claude/settings.local.json", "");
    environment.writeFile("home/.claude/settings.json", R"(["not", "an", "object"])");
    QDir().mkpath(environment.root() + "/p/.cursorignore");
    LogCapture log;
    LoadedAgentRules loaded = readAgentCommandRules(environment.root() + "/p", environment.home(), {});
    EXPECT_TRUE(loaded.rules.isEmpty());
    EXPECT_TRUE(loaded.held.empty());
    // An empty settings file is not JSON: it is named, and nothing else is.
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(loaded.problems[0].file, environment.root() + "/p/.claude/settings.local.json");

    // Without a home and with a project folder that doesn't exist, there is no file to find, and
    // missing files are silent.
    loaded = readAgentCommandRules(environment.root() + "/none", std::nullopt, {});
    EXPECT_TRUE(loaded.rules.isEmpty());
    EXPECT_TRUE(loaded.problems.empty());
}

TEST(AgentRulesLoader, UnreadableFilesAreNamedAndSkipped) {
    TestEnvironment environment;
    // The byte 0xE9 followed by an ASCII character is not valid UTF-8. The JSON around it is well
    // formed, so the problem must come from the decoding step, ahead of the parser.
    environment.writeFile("p/.claude/settings.json", "{\"permissions\": {\"deny\": [\"Bash(caf\xe9)\"]}}");
    environment.writeFile("p/.cursorignore", "caf\xe9/\n");
    environment.writeFile("p/.aiignore", "build/\n");
    LogCapture log;
    const LoadedAgentRules loaded = readAgentCommandRules(environment.root() + "/p", std::nullopt, {});
    ASSERT_EQ(loaded.problems.size(), 2u);
    EXPECT_EQ(loaded.problems[0].sentence(), "Failed to read the command rules in " + environment.root() +
                                                 "/p/.claude/settings.json: the file isn't UTF-8 text");
    EXPECT_EQ(loaded.problems[1].sentence(),
              "Failed to read " + environment.root() + "/p/.cursorignore: the file isn't UTF-8 text");
    // The unreadable ".cursorignore" comes first in the list of names, yet ".aiignore", the last,
    // is still read and gives its pair of rules.
    EXPECT_EQ(loaded.rules.askPaths,
              (std::vector<ClaudePathRule>{{ClaudePathTool::read, "build/"}, {ClaudePathTool::edit, "build/"}}));
}

}  // namespace
