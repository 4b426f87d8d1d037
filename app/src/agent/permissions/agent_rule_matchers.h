#pragma once
// The small matchers the permission checks apply to a call against the merged rules of other
// agents: file paths against path rules, web addresses against domains, and MCP tool names against
// MCP rules.

#include <QRegularExpression>
#include <QString>
#include <functional>
#include <optional>

#include "agent/permissions/claude_settings_rules.h"

namespace pelto::permissions {

// The rule's glob as an absolute path glob, letter case as written, without a trailing "/**" (a
// rule covers what lies inside the paths it names); none when its folder is unknown. See below.
std::optional<QString> pathRuleGlob(const ClaudePathRule &rule, const std::optional<QString> &home,
                                    const std::optional<QString> &project);

// The rule's glob as an anchored expression over lower-cased absolute paths: "//x" is absolute,
// "~/x" lies in the home folder, any other pattern in the project folder ("name" at any depth). None
// when that folder is unknown.
std::optional<QRegularExpression> pathRuleExpression(const ClaudePathRule &rule, const std::optional<QString> &home,
                                                     const std::optional<QString> &project);

// Whether the rule covers the path (or something the path lies inside). The empty pattern covers
// every path; a rule whose folder is unknown covers none.
bool pathRuleMatches(const ClaudePathRule &rule, const QString &path, const std::optional<QString> &home,
                     const std::optional<QString> &project);

// Whether a rule of the list with this tool covers the path.
bool pathMatchesAnyRule(const QString &path, ClaudePathTool tool, const std::vector<ClaudePathRule> &rules,
                        const std::optional<QString> &home, const std::optional<QString> &project);

// One test built from the read rules of the list, for applying to many files: each expression is
// built once. Without read rules it passes nothing.
std::function<bool(const QString &path)> pathRulesMatcher(const std::vector<ClaudePathRule> &rules,
                                                          const std::optional<QString> &home,
                                                          const std::optional<QString> &project);

// Whether an allow rule lets the agent use the path without asking. A path that looks secret is
// tested before the allow rules: broad rules such as "Read(**)" never open it, only a rule of the
// user's own settings that names it (a pattern without glob characters, or ending in "/**" under
// such a folder).
bool pathAllowedByRules(const QString &path, ClaudePathTool tool, const AgentCommandRules &rules,
                        const std::optional<QString> &home, const std::optional<QString> &project);

// Whether the URL's host is covered: "*" covers every URL, "*.x" covers x and its subdomains.
bool urlMatchesAnyDomain(const QString &url, const QStringList &domains);

// Whether the tool name is covered: "mcp__server" and "mcp__server__*" cover the server's tools.
bool mcpToolMatchesAnyRule(const QString &name, const QStringList &rules);

}  // namespace pelto::permissions
