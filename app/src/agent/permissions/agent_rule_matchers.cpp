/*
 * Tests paths, web addresses and MCP tool names against rule lists, keeping no state between
 * calls. A path rule goes through pathRuleGlob, which makes it absolute, then through
 * globToExpression, and the result is matched against the lower-cased path. pathRulesMatcher does
 * the first two steps once for many files, while pathRuleMatches repeats them on each call. A
 * secret-looking path takes a stricter route in pathAllowedByRules.
 */
#include "agent/permissions/agent_rule_matchers.h"

#include <QUrl>

#include "agent/permissions/secret_paths.h"

namespace pelto::permissions {

namespace {

QString globToExpression(const QString &glob) {
    QString expression = QStringLiteral("^");
    for (qsizetype i = 0; i < glob.size(); ++i) {
        const QChar c = glob[i];
        if (c == u'*' && i + 1 < glob.size() && glob[i + 1] == u'*') {
            if (i + 2 < glob.size() && glob[i + 2] == u'/') {
                expression += QStringLiteral("(?:.*/)?");
                i += 2;
            } else {
                expression += QStringLiteral(".*");
                i += 1;
            }
        } else if (c == u'*') {
            expression += QStringLiteral("[^/]*");
        } else if (c == u'?') {
            expression += QStringLiteral("[^/]");
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    return expression + QStringLiteral("(?:/.*)?$");
}

// Whether the user's own rule names the path rather than sweeping it in with a wildcard.
bool namesPath(const ClaudePathRule &rule) {
    QString pattern = rule.pattern;
    if (pattern.endsWith(QLatin1String("/**")))
        pattern.chop(3);
    return !pattern.isEmpty() && !pattern.contains(u'*') && !pattern.contains(u'?');
}

}  // namespace

std::optional<QString> pathRuleGlob(const ClaudePathRule &rule, const std::optional<QString> &home,
                                    const std::optional<QString> &project) {
    QString pattern = rule.pattern;
    QString base;
    if (pattern.startsWith(QLatin1String("//"))) {
        // One slash is dropped and `base` stays empty, so "//etc/x" becomes "/etc/x".
        pattern = pattern.sliced(1);
    } else if (pattern == QLatin1String("~") || pattern.startsWith(QLatin1String("~/"))) {
        if (!home)
            return std::nullopt;
        pattern = pattern.sliced(1);
        base = *home;
    } else {
        if (!project)
            return std::nullopt;
        base = *project;
        if (pattern.startsWith(QLatin1String("./")))
            pattern = pattern.sliced(1);
        if (pattern.endsWith(u'/'))
            pattern.chop(1);
        if (pattern.contains(u'/')) {
            if (!pattern.startsWith(u'/'))
                pattern.prepend(u'/');
        } else {
            pattern.prepend(QStringLiteral("/**/"));
        }
    }
    // A pattern that isn't empty starts with a slash by now, so a base of "/" would double it.
    if (base.endsWith(u'/'))
        base.chop(1);
    if (pattern.endsWith(u'/'))
        pattern.chop(1);
    if (pattern.endsWith(QLatin1String("/**")))
        pattern.chop(3);
    return base + pattern;
}

std::optional<QRegularExpression> pathRuleExpression(const ClaudePathRule &rule, const std::optional<QString> &home,
                                                     const std::optional<QString> &project) {
    const std::optional<QString> glob = pathRuleGlob(rule, home, project);
    if (!glob)
        return std::nullopt;
    return QRegularExpression(globToExpression(glob->toLower()));
}

bool pathRuleMatches(const ClaudePathRule &rule, const QString &path, const std::optional<QString> &home,
                     const std::optional<QString> &project) {
    // This must come before the expression is built: pathRuleGlob would turn an empty pattern into
    // one for the project folder alone.
    if (rule.pattern.isEmpty())
        return true;
    const std::optional<QRegularExpression> expression = pathRuleExpression(rule, home, project);
    return expression && expression->match(path.toLower()).hasMatch();
}

bool pathMatchesAnyRule(const QString &path, ClaudePathTool tool, const std::vector<ClaudePathRule> &rules,
                        const std::optional<QString> &home, const std::optional<QString> &project) {
    for (const ClaudePathRule &rule : rules)
        if (rule.tool == tool && pathRuleMatches(rule, path, home, project))
            return true;
    return false;
}

std::function<bool(const QString &path)> pathRulesMatcher(const std::vector<ClaudePathRule> &rules,
                                                          const std::optional<QString> &home,
                                                          const std::optional<QString> &project) {
    bool everything = false;
    std::vector<QRegularExpression> expressions;
    for (const ClaudePathRule &rule : rules) {
        if (rule.tool != ClaudePathTool::read)
            continue;
        if (rule.pattern.isEmpty())
            everything = true;
        else if (std::optional<QRegularExpression> expression = pathRuleExpression(rule, home, project))
            expressions.push_back(std::move(*expression));
    }
    // The returned test owns its expressions and refers to none of the arguments, so it may
    // outlive `rules`.
    return [everything, expressions = std::move(expressions)](const QString &path) {
        if (everything)
            return true;
        const QString lower = path.toLower();
        for (const QRegularExpression &expression : expressions)
            if (expression.match(lower).hasMatch())
                return true;
        return false;
    };
}

bool pathAllowedByRules(const QString &path, ClaudePathTool tool, const AgentCommandRules &rules,
                        const std::optional<QString> &home, const std::optional<QString> &project) {
    if (!looksSecret(path))
        return pathMatchesAnyRule(path, tool, rules.allowPaths, home, project);
    // Only ownAllowPaths is searched here, so a rule that is merely in allowPaths can't open a
    // secret-looking path.
    for (const ClaudePathRule &rule : rules.ownAllowPaths)
        if (rule.tool == tool && namesPath(rule) && pathRuleMatches(rule, path, home, project))
            return true;
    return false;
}

bool urlMatchesAnyDomain(const QString &url, const QStringList &domains) {
    if (domains.isEmpty())
        return false;
    if (domains.contains(QStringLiteral("*")))
        return true;
    // An address without a scheme, such as "example.org/x", has no host and matches no named
    // domain. Only the host is lower-cased, so the domains must come in lower case.
    const QString host = QUrl(url.trimmed()).host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString &domain : domains) {
        if (domain.startsWith(QLatin1String("*."))) {
            const QString rest = domain.sliced(2);
            // The added dot keeps "*.example.org" from covering "badexample.org".
            if (host == rest || host.endsWith(u'.' + rest))
                return true;
        } else if (host == domain) {
            return true;
        }
    }
    return false;
}

bool mcpToolMatchesAnyRule(const QString &name, const QStringList &rules) {
    for (const QString &rule : rules) {
        const QString base = rule.endsWith(QLatin1String("__*")) ? rule.chopped(3) : rule;
        if (name == rule)
            return true;
        // The search starts at 5, just past "mcp__": "mcp__db" has no further "__" and covers
        // "mcp__db__query", whereas "mcp__db__query" names one tool and matches only itself.
        if (name.startsWith(base + QStringLiteral("__")) && base.indexOf(QLatin1String("__"), 5) < 0)
            return true;
    }
    return false;
}

}  // namespace pelto::permissions
