/*
 * Checks the settings reader together with the matchers that use its result. The first tests feed
 * JSON text through rulesOf or claudeSettingsRules and compare the resulting lists, then merge
 * values and read granted rules back. The later ones parse rules and match them against paths,
 * URLs and tool names, mostly from tables, with the home and project folders given as fixed
 * strings.
 */
#include "agent/permissions/claude_settings_rules.h"
#include "agent/permissions/agent_rule_matchers.h"

#include <gtest/gtest.h>

using namespace pelto;
using namespace pelto::permissions;

namespace {

// Dereferences the parse result without a check, so the text must be valid JSON.
AgentCommandRules rulesOf(const char *permissionsJson) {
    return claudePermissionRules(*parseJson(QByteArray(permissionsJson)));
}

TEST(ClaudeSettingsRules, SortsEntriesIntoTheirLists) {
    // The "~" in the raw string delimiter is needed: an entry such as "Bash(npm test)" holds a
    // bracket followed by a quote, which would end a plain raw string.
    const AgentCommandRules rules = rulesOf(R"~({
        "allow": ["Bash(npm test)", "Bash(npm test:*)", "Bash(git  status *)", "Bash(git * main)", "Bash(*)",
                  "Bash", "Bash()", "mcp__github", "mcp__fs__*", "Read", "Write(src/**)", "WebFetch", 7],
        "ask": ["Bash(git push:*)", "mcp__db__drop", "Edit(.env)", "WebFetch(domain:Docs.Example.org)"],
        "deny": ["Bash(rm)", "Bash(rm:*)", "Bash(rm *)", "Read(**)", "WebFetch(domain:*.Bad.org)",
                 "WebFetch(https://x.org)", "mcp__git hub"],
        "additionalDirectories": ["  ../shared  ", "", "   ", 3],
        "blockWritesOutsideWorkingDirectories": "true",
        "defaultMode": "plan"
    })~");
    // "npm test" is in both allow lists because its exact and prefix forms are kept apart.
    // "Bash(git * main)", "Bash(*)", "Bash" and "Bash()" leave nothing behind.
    EXPECT_EQ(rules.allowCommands, QStringList({"npm test"}));
    EXPECT_EQ(rules.allowPrefixes, QStringList({"npm test", "git status"}));
    EXPECT_EQ(rules.askCommands, QStringList({"git push"}));
    // Three spellings fold into one entry, as the deny list doesn't record whether a rule was a
    // prefix.
    EXPECT_EQ(rules.denyCommands, QStringList({"rm"}));
    EXPECT_EQ(rules.allowMcpTools, QStringList({"mcp__github", "mcp__fs__*"}));
    EXPECT_EQ(rules.askMcpTools, QStringList({"mcp__db__drop"}));
    EXPECT_TRUE(rules.denyMcpTools.isEmpty());
    EXPECT_EQ(rules.allowPaths,
              (std::vector<ClaudePathRule>{{ClaudePathTool::read, ""}, {ClaudePathTool::edit, "src/**"}}));
    EXPECT_EQ(rules.askPaths, (std::vector<ClaudePathRule>{{ClaudePathTool::edit, ".env"}}));
    // "Read(**)" is stored as the empty pattern, just like the bare "Read" in the allow list.
    EXPECT_EQ(rules.denyPaths, (std::vector<ClaudePathRule>{{ClaudePathTool::read, ""}}));
    EXPECT_EQ(rules.allowDomains, QStringList({"*"}));
    EXPECT_EQ(rules.askDomains, QStringList({"docs.example.org"}));
    EXPECT_EQ(rules.denyDomains, QStringList({"*.bad.org"}));
    // Blank strings and the number 3 are skipped.
    EXPECT_EQ(rules.additionalDirectories, QStringList({"../shared"}));
    // The flag was given as a string, which doesn't count as true.
    EXPECT_FALSE(rules.blockWritesOutsideWorkingDirectories);
    EXPECT_TRUE(rules.ownAllowPaths.empty());
}

TEST(ClaudeSettingsRules, SettingsWithoutPermissionsGiveNothing) {
    // Covers a top level that is an array or a number, a missing member, and a member of the wrong
    // type.
    for (const char *text : {"[]", "{}", R"~({"permissions": "x"})~", R"~({"permissions": []})~", "3"})
        EXPECT_TRUE(claudeSettingsRules(*parseJson(QByteArray(text))).isEmpty()) << text;
}

TEST(ClaudeSettingsRules, MergingKeepsFirstOccurrencesAndTheFlag) {
    AgentCommandRules home = rulesOf(R"~({"allow": ["Bash(ls:*)", "Read(a)"]})~");
    AgentCommandRules project =
        rulesOf(R"~({"allow": ["Bash(cat:*)", "Bash(ls:*)", "Read(a)"], "blockWritesOutsideWorkingDirectories": true
})~");
    const AgentCommandRules merged = home + project;
    // "ls" comes first because home is on the left; the project's own "ls" is a repeat and adds
    // nothing.
    EXPECT_EQ(merged.allowPrefixes, QStringList({"ls", "cat"}));
    EXPECT_EQ(merged.allowPaths.size(), 1u);
    EXPECT_TRUE(merged.blockWritesOutsideWorkingDirectories);
    // Swapping the sides shows that the flag survives from the left as well.
    EXPECT_TRUE((project + home).blockWritesOutsideWorkingDirectories);
}

TEST(ClaudeSettingsRules, GrantedAllowRulesReadBack) {
    EXPECT_EQ(bashAllowRule("git status"), "Bash(git status:*)");
    // The prefix mark must survive the way back, or the grant would cover the exact command alone.
    EXPECT_EQ(parseClaudeBashRule(bashAllowRule("git status")), (ClaudeBashRule{"git status", true}));
    const AgentCommandRules granted =
        claudeAllowRules({bashAllowRule("npm test"), "mcp__github", "Read(~/.ssh/config)"});
    EXPECT_EQ(granted.allowPrefixes, QStringList({"npm test"}));
    EXPECT_EQ(granted.allowMcpTools, QStringList({"mcp__github"}));
    EXPECT_EQ(granted.ownAllowPaths, granted.allowPaths);
    EXPECT_EQ(ClaudePathRule({ClaudePathTool::edit, "src/**"}).toString(), "Edit(src/**)");
    EXPECT_EQ(ClaudePathRule({ClaudePathTool::read, ""}).toString(), "Read");
}

TEST(AgentRuleMatchers, PathRulesCoverWhatTheirGlobSays) {
    const QString home = "/Users/u";
    const QString project = "/Users/u/p";
    struct Case {
        QString rule;
        QString path;
        bool covers;
        bool withHome = true;
    };
    // The cases fix how patterns are anchored: a bare name such as ".env" matches at any depth in
    // the project and covers what lies below it, "./" and "/" tie it to the project root, "//"
    // makes it absolute, and "~/" needs a home folder. Letter case is ignored, "*" stays within
    // one folder, "?" is one character, "**" may stand for no folder at all, and "+" is a plain
    // character.
    const Case cases[] = {
        {"Read(.env)", "/Users/u/p/.env", true},
        {"Read(.env)", "/Users/u/p/a/b/.env", true},
        {"Read(.env)", "/Users/u/p/.env/x", true},
        {"Read(.env)", "/Users/u/p/.envrc", false},
        {"Read(.env)", "/Users/u/q/.env", false},
        {"Read(./secrets)", "/Users/u/p/secrets/k", true},
        {"Read(./secrets)", "/Users/u/p/a/secrets", false},
        {"Read(/secrets)", "/Users/u/p/secrets", true},
        {"Read(/secrets)", "/Users/u/p/a/secrets", false},
        {"Read(secrets/)", "/Users/u/p/a/secrets", true},
        {"Edit(//etc/**)", "/etc", true},
        {"Edit(//etc/**)", "/etc/hosts", true},
        {"Edit(//etc/**)", "/etcetera", false},
        {"Read(~/.ssh/**)", "/Users/u/.ssh/id_rsa", true},
        {"Read(~/.ssh/**)", "/Users/u/.ssh/id_rsa", false, false},
        {"Read(SRC/*.TS)", "/Users/u/p/src/a.ts", true},
        {"Read(SRC/*.TS)", "/Users/u/p/src/x/a.ts", false},
        {"Read(src/**/a.ts)", "/Users/u/p/src/a.ts", true},
        {"Read(src/**/a.ts)", "/Users/u/p/src/x/y/a.ts", true},
        {"Read(src/?.ts)", "/Users/u/p/src/ab.ts", false},
        {"Read(a+b.txt)", "/Users/u/p/a+b.txt", true},
        {"Read(a+b.txt)", "/Users/u/p/aab.txt", false},
        {"Read", "/anywhere", true, false},
        {"Read(**)", "/anywhere", true, false},
        {"Read(*)", "/anywhere", true, false},
    };
    for (const Case &c : cases) {
        const ClaudePathRule rule = *parseClaudePathRule(c.rule);
        const std::optional<QString> homeFolder = c.withHome ? std::optional(home) : std::nullopt;
        EXPECT_EQ(pathRuleMatches(rule, c.path, homeFolder, project), c.covers)
            << c.rule.toStdString() << " on " << c.path.toStdString();
        // The many-files matcher is built from read rules only.
        EXPECT_EQ(pathRulesMatcher({rule}, homeFolder, project)(c.path), c.covers && rule.tool == ClaudePathTool::read)
            << c.rule.toStdString();
    }
    // A relative pattern needs a project folder to start from; without one it matches nothing.
    EXPECT_FALSE(pathRuleMatches(*parseClaudePathRule("Read(a)"), "/Users/u/p/a", home, std::nullopt));
    // "Write(src)" would cover the path, but it is an edit rule and the question is about reading.
    EXPECT_FALSE(pathMatchesAnyRule("/Users/u/p/src/a", ClaudePathTool::read, {*parseClaudePathRule("Write(src)")},
                                    home, project));
    // Even a bare "Edit", which stands for every path, adds nothing to this matcher.
    EXPECT_FALSE(pathRulesMatcher({*parseClaudePathRule("Edit")}, home, project)("/x"));
}

TEST(AgentRuleMatchers, SecretPathsNeedTheUsersOwnNamingRule) {
    const QString home = "/home/u";
    const QString project = "/home/u/p";
    AgentCommandRules broadProject = rulesOf(R"~({"allow": ["Read(**)"]
})~");
    // Names the secret, but stays out of ownAllowPaths, so a project's settings can't open it.
    AgentCommandRules namedByProject = rulesOf(R"~({"allow": ["Read(.env)"]
})~");
    AgentCommandRules user = rulesOf(R"~({"allow": ["Read(.env)", "Read(~/.ssh/**)", "Read(**/*.pem)"]
})~");
    // rulesOf leaves ownAllowPaths empty, so it is filled by hand, as claudeAllowRules does for
    // granted rules.
    user.ownAllowPaths = user.allowPaths;
    struct Case {
        const char *name;
        AgentCommandRules rules;
        QString path;
        bool allowed;
    };
    const Case cases[] = {
        {"broad rule, plain file", broadProject, "/home/u/p/src/a.c", true},
        {"broad rule, secret file", broadProject, "/home/u/p/.env", false},
        {"project names the secret", namedByProject, "/home/u/p/.env", false},
        {"user names the secret", user, "/home/u/p/.env", true},
        {"user names the folder", user, "/home/u/.ssh/id_rsa", true},
        {"user's wildcard", user, "/home/u/p/server.pem", false},
        {"user's rule, other path", user, "/home/u/p/src/a.c", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathAllowedByRules(c.path, ClaudePathTool::read, c.rules, home, project), c.allowed) << c.name;
}

TEST(AgentRuleMatchers, DomainsAndMcpTools) {
    EXPECT_FALSE(urlMatchesAnyDomain("https://a.org", {}));
    // "*" applies even to text that has no host.
    EXPECT_TRUE(urlMatchesAnyDomain("not a url", {"x.org", "*"}));
    // Outer spaces and letter case don't matter, and "*.example.org" includes example.org itself.
    EXPECT_TRUE(urlMatchesAnyDomain(" https://Example.org/x ", {"*.example.org"}));
    EXPECT_TRUE(urlMatchesAnyDomain("https://docs.example.org", {"*.example.org"}));
    // The match must begin at a dot, so a longer name that merely ends in the same letters stays
    // out.
    EXPECT_FALSE(urlMatchesAnyDomain("https://badexample.org", {"*.example.org"}));
    // Without the star a rule covers that host alone, not its subdomains.
    EXPECT_FALSE(urlMatchesAnyDomain("https://docs.example.org", {"example.org"}));
    EXPECT_FALSE(urlMatchesAnyDomain("relative/path", {"relative"}));

    // A rule naming just the server covers its tools, the same as the "__*" form below.
    EXPECT_TRUE(mcpToolMatchesAnyRule("mcp__github__create_issue", {"mcp__github"}));
    EXPECT_TRUE(mcpToolMatchesAnyRule("mcp__github__create_issue", {"mcp__github__*"}));
    EXPECT_TRUE(mcpToolMatchesAnyRule("mcp__github__create_issue", {"mcp__github__create_issue"}));
    EXPECT_FALSE(mcpToolMatchesAnyRule("mcp__github__list", {"mcp__github__create_issue"}));
    // "mcp__git" begins the tool's name but is another server: a match has to end at the "__"
    // separator.
    EXPECT_FALSE(mcpToolMatchesAnyRule("mcp__github__list", {"mcp__git"}));
}

}  // namespace
