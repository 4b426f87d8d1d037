/*
 * Turns the permission entries of settings files into one AgentCommandRules value.
 * claudeSettingsRules and claudeAllowRules both go through claudePermissionRules, which collects
 * the strings of each list and gives them to addEntry; that offers an entry to the four parsers
 * and files the result by decision. A parser returns nullopt for a form it doesn't know, so an
 * unknown entry leaves no trace. Values from several sources can then be merged with operator+.
 * Nothing here judges a command or path; the lists are only built, without duplicates.
 */
#include "agent/permissions/claude_settings_rules.h"

#include <QRegularExpression>
#include <QSet>

#include "shared/core/text_trim.h"

namespace pelto::permissions {

namespace {

QString trimmed(const QString &text) { return trimBlanks(text).toString(); }

void appendNew(QStringList &list, const QString &entry) {
    if (!list.contains(entry))
        list.append(entry);
}

void appendNew(std::vector<ClaudePathRule> &list, const ClaudePathRule &rule) {
    if (std::find(list.begin(), list.end(), rule) == list.end())
        list.push_back(rule);
}

// Starts from an empty list and passes both sides through appendNew, so repeats within the left
// side vanish as well.
template <typename List>
List joined(const List &left, const List &right) {
    List result;
    for (const auto &entry : left)
        appendNew(result, entry);
    for (const auto &entry : right)
        appendNew(result, entry);
    return result;
}

// The string entries of an array member; anything else counts as empty.
QStringList stringsOf(const Json &object, const char *key) {
    QStringList strings;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return strings;
    for (const Json &entry : *found)
        if (entry.is_string())
            strings.append(entry.get<QString>());
    return strings;
}

enum class Decision { allow, ask, deny };

// Offers one entry to every reader; entries none of them take are ignored.
void addEntry(AgentCommandRules &rules, Decision decision, const QString &entry) {
    // The four forms don't overlap, as each begins with its own tool names or "mcp__", so an entry
    // reaches at most one of these branches.
    if (const std::optional<ClaudeBashRule> bash = parseClaudeBashRule(entry)) {
        // Only allow keeps exact and prefix rules apart. Ask and deny drop the prefix flag, so
        // "Bash(rm)" and "Bash(rm:*)" become a single "rm" in denyCommands.
        if (decision == Decision::allow)
            appendNew(bash->prefix ? rules.allowPrefixes : rules.allowCommands, bash->command);
        else
            appendNew(decision == Decision::ask ? rules.askCommands : rules.denyCommands, bash->command);
    }
    if (const std::optional<QString> mcp = parseMcpRule(entry))
        appendNew(decision == Decision::allow ? rules.allowMcpTools
                  : decision == Decision::ask ? rules.askMcpTools
                                              : rules.denyMcpTools,
                  *mcp);
    if (const std::optional<ClaudePathRule> path = parseClaudePathRule(entry))
        appendNew(decision == Decision::allow ? rules.allowPaths
                  : decision == Decision::ask ? rules.askPaths
                                              : rules.denyPaths,
                  *path);
    if (const std::optional<QString> domain = parseWebFetchRule(entry))
        appendNew(decision == Decision::allow ? rules.allowDomains
                  : decision == Decision::ask ? rules.askDomains
                                              : rules.denyDomains,
                  *domain);
}

}  // namespace

QString ClaudePathRule::toString() const {
    const QString name = tool == ClaudePathTool::read ? QStringLiteral("Read") : QStringLiteral("Edit");
    return pattern.isEmpty() ? name : name + u'(' + pattern + u')';
}

AgentCommandRules operator+(const AgentCommandRules &left, const AgentCommandRules &right) {
    // Merged member by member: a new member of AgentCommandRules needs its own line here, or
    // merging loses it.
    AgentCommandRules sum;
    sum.allowPrefixes = joined(left.allowPrefixes, right.allowPrefixes);
    sum.allowCommands = joined(left.allowCommands, right.allowCommands);
    sum.askCommands = joined(left.askCommands, right.askCommands);
    sum.denyCommands = joined(left.denyCommands, right.denyCommands);
    sum.allowMcpTools = joined(left.allowMcpTools, right.allowMcpTools);
    sum.askMcpTools = joined(left.askMcpTools, right.askMcpTools);
    sum.denyMcpTools = joined(left.denyMcpTools, right.denyMcpTools);
    sum.allowPaths = joined(left.allowPaths, right.allowPaths);
    sum.askPaths = joined(left.askPaths, right.askPaths);
    sum.denyPaths = joined(left.denyPaths, right.denyPaths);
    sum.allowDomains = joined(left.allowDomains, right.allowDomains);
    sum.askDomains = joined(left.askDomains, right.askDomains);
    sum.denyDomains = joined(left.denyDomains, right.denyDomains);
    sum.additionalDirectories = joined(left.additionalDirectories, right.additionalDirectories);
    sum.blockWritesOutsideWorkingDirectories =
        left.blockWritesOutsideWorkingDirectories || right.blockWritesOutsideWorkingDirectories;
    sum.ownAllowPaths = joined(left.ownAllowPaths, right.ownAllowPaths);
    return sum;
}

AgentCommandRules claudePermissionRules(const Json &permissions) {
    AgentCommandRules rules;
    if (!permissions.is_object())
        return rules;
    for (const QString &entry : stringsOf(permissions, "allow"))
        addEntry(rules, Decision::allow, entry);
    for (const QString &entry : stringsOf(permissions, "ask"))
        addEntry(rules, Decision::ask, entry);
    // The lists are filled independently. An entry found under both allow and deny appears in
    // both, and which one wins is left to the code that reads the rules.
    for (const QString &entry : stringsOf(permissions, "deny"))
        addEntry(rules, Decision::deny, entry);
    for (const QString &folder : stringsOf(permissions, "additionalDirectories"))
        if (const QString folderTrimmed = trimmed(folder); !folderTrimmed.isEmpty())
            appendNew(rules.additionalDirectories, folderTrimmed);
    // Only a JSON true sets the flag; the string "true" leaves it off. The type is checked before
    // the value is taken, so a wrong type can't throw.
    const auto block = permissions.find("blockWritesOutsideWorkingDirectories");
    rules.blockWritesOutsideWorkingDirectories =
        block != permissions.end() && block->is_boolean() && block->get<bool>();
    return rules;
}

AgentCommandRules claudeSettingsRules(const Json &settings) {
    if (!settings.is_object())
        return {};
    // The member's type isn't checked here, because claudePermissionRules returns no rules for
    // anything but an object.
    const auto permissions = settings.find("permissions");
    return permissions == settings.end() ? AgentCommandRules{} : claudePermissionRules(*permissions);
}

AgentCommandRules claudeAllowRules(const QStringList &granted) {
    Json permissions = Json::object();
    permissions["allow"] = granted;
    AgentCommandRules rules = claudePermissionRules(permissions);
    // claudePermissionRules leaves this list empty, as its input doesn't say whose settings they
    // are. Here the entries are the user's own grants, so all their path rules are copied.
    rules.ownAllowPaths = rules.allowPaths;
    return rules;
}

std::optional<ClaudeBashRule> parseClaudeBashRule(const QString &entry) {
    // The greedy group runs to the last closing bracket, so "Bash(echo (a))" gives "echo (a)", and
    // the dot option lets a command span lines.
    static const QRegularExpression pattern(QStringLiteral("^\\s*Bash\\((.*)\\)\\s*$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(entry);
    if (!match.hasMatch())
        return std::nullopt;
    QString inner = trimmed(match.captured(1));
    bool prefix = false;
    // Both endings are two characters long, hence one chop: "git  status *" becomes "git  status"
    // with the prefix flag set, and the split below reduces the double space.
    if (inner.endsWith(QLatin1String(":*")) || inner.endsWith(QLatin1String(" *"))) {
        inner = trimmed(inner.chopped(2));
        prefix = true;
    }
    // A star anywhere else fits neither an exact command nor a prefix, so "git * main" and a lone
    // "*" are rejected rather than taken literally. ":*" leaves nothing and is rejected too.
    if (inner.isEmpty() || inner.contains(u'*'))
        return std::nullopt;
    return ClaudeBashRule{inner.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(u' '),
                          prefix};
}

std::optional<ClaudePathRule> parseClaudePathRule(const QString &entry) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(Read|Edit|Write|MultiEdit|NotebookEdit)(?:\\((.*)\\))?\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(entry);
    if (!match.hasMatch())
        return std::nullopt;
    // The second group is empty when there are no brackets, so "Read", "Read(*)" and "Read(**)"
    // all end as the empty pattern.
    QString glob = trimmed(match.captured(2));
    if (glob == QLatin1String("**") || glob == QLatin1String("*"))
        glob.clear();
    // The four names other than "Read" share the edit tool.
    return ClaudePathRule{match.captured(1) == QLatin1String("Read") ? ClaudePathTool::read : ClaudePathTool::edit,
                          glob};
}

std::optional<QString> parseWebFetchRule(const QString &entry) {
    // The bracketed part is optional, but once present it must have the "domain:" form; a URL in
    // brackets doesn't match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*WebFetch(?:\\(\\s*domain:\\s*([^\\s)]+)\\s*\\))?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(entry);
    if (!match.hasMatch())
        return std::nullopt;
    // Lower case makes "Docs.Example.org" and "docs.example.org" the same entry when duplicates
    // are dropped.
    return match.hasCaptured(1) ? match.captured(1).toLower() : QStringLiteral("*");
}

std::optional<QString> parseMcpRule(const QString &entry) {
    // A star is accepted only as a final "__*", and the name has no room for spaces, so "mcp__git
    // hub" is rejected.
    static const QRegularExpression pattern(QStringLiteral("^mcp__[A-Za-z0-9_-]+(__\\*)?$"));
    const QString name = trimmed(entry);
    return pattern.match(name).hasMatch() ? std::optional(name) : std::nullopt;
}

// The prefix must be non-empty and free of stars, or parseClaudeBashRule rejects the result.
QString bashAllowRule(const QString &prefix) { return QStringLiteral("Bash(") + prefix + QStringLiteral(":*)"); }

}  // namespace pelto::permissions
