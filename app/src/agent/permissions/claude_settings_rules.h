#pragma once
// The permission rules users keep for other coding agents, merged into one value the agent's
// checks read: which commands, files, MCP tools and web sites may be used without asking, need the
// user's approval, or are refused. This file holds the value and the reader of the "permissions"
// object of the settings files kept in ".claude" folders; the matchers over the value live in
// agent_rule_matchers.h, the Codex and ignore-file readers beside it.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "shared/core/json.h"

namespace pelto::permissions {

enum class ClaudePathTool { read, edit };

// One file rule such as "Read(src/**)": the tool it covers and its glob as written, trimmed. The
// empty pattern stands for every path.
struct ClaudePathRule {
    ClaudePathTool tool = ClaudePathTool::read;
    QString pattern;

    bool operator==(const ClaudePathRule &) const = default;
    // "Read" or "Edit", followed by "(pattern)" when there is one.
    QString toString() const;
};

// A Bash rule read back: words joined by single spaces, and whether it covers every command that
// begins with them.
struct ClaudeBashRule {
    QString command;
    bool prefix = false;

    bool operator==(const ClaudeBashRule &) const = default;
};

// The merged rules. Lists keep the order in which entries were read and, once merged with `+`,
// never hold one entry twice.
struct AgentCommandRules {
    QStringList allowPrefixes;
    QStringList allowCommands;
    QStringList askCommands;
    QStringList denyCommands;
    QStringList allowMcpTools;
    QStringList askMcpTools;
    QStringList denyMcpTools;
    std::vector<ClaudePathRule> allowPaths;
    std::vector<ClaudePathRule> askPaths;
    std::vector<ClaudePathRule> denyPaths;
    QStringList allowDomains;
    QStringList askDomains;
    QStringList denyDomains;
    QStringList additionalDirectories;
    bool blockWritesOutsideWorkingDirectories = false;
    // The allow path rules that come from the user's own settings (the home folder's file and the
    // rules granted in the app), and only those: the one kind of rule that may open a secret-looking
    // path without asking, and only a path it names.
    std::vector<ClaudePathRule> ownAllowPaths;

    bool operator==(const AgentCommandRules &) const = default;
    bool isEmpty() const { return *this == AgentCommandRules{}; }
};

// Each list is the left's entries followed by the right's, first occurrences kept; the flag is set
// when either side sets it.
AgentCommandRules operator+(const AgentCommandRules &left, const AgentCommandRules &right);

// The rules of a "permissions" object: "allow", "ask" and "deny" entries for Bash, MCP tools, paths
// and WebFetch, "additionalDirectories" and "blockWritesOutsideWorkingDirectories". Entries of any
// other form are ignored.
AgentCommandRules claudePermissionRules(const Json &permissions);

// The rules of one settings file's JSON: its "permissions" object when there is one, else nothing.
AgentCommandRules claudeSettingsRules(const Json &settings);

// The rules of allow entries the user granted in this run of the app; they count as the user's own.
AgentCommandRules claudeAllowRules(const QStringList &granted);

std::optional<ClaudeBashRule> parseClaudeBashRule(const QString &entry);
std::optional<ClaudePathRule> parseClaudePathRule(const QString &entry);
// The lower-cased domain of "WebFetch(domain:x)", or "*" for a bare "WebFetch".
std::optional<QString> parseWebFetchRule(const QString &entry);
// The trimmed entry when it names an MCP server or tool ("mcp__server", "mcp__server__*", ...).
std::optional<QString> parseMcpRule(const QString &entry);

// "Bash(" + prefix + ":*)": the allow entry that covers every command beginning with the prefix.
QString bashAllowRule(const QString &prefix);

}  // namespace pelto::permissions
