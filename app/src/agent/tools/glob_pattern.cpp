/*
 * Translates a glob into an anchored regular expression in one pass over its characters, then
 * wraps the compiled expression in a matcher. The order of the tests in the loop matters: "**" is
 * tried before "*", and a closed bracket set is copied whole before its characters could be read
 * as wildcards. The brace depth decides whether "," and "}" are syntax or plain text.
 */
#include "agent/tools/glob_pattern.h"

#include <QRegularExpression>
#include <memory>

#include "agent/tools/file_tool_error.h"

namespace pelto::tools {

namespace {

// The position of the "]" that closes the "[" at `open`, or -1 when the bracket is not closed. A
// "]" right after the "[" belongs to the set.
qsizetype closingBracket(const QString &pattern, qsizetype open) {
    // Searching from open + 2 skips the set's first character, so in "[]]x" the closing bracket is
    // the one at index 2.
    return open + 2 <= pattern.size() ? pattern.indexOf(u']', open + 2) : -1;
}

}  // namespace

QString globRegExp(const QString &pattern) {
    QString expression = QStringLiteral("^");
    int depth = 0;
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = pattern[i];
        if (c == u'*' && i + 1 < size && pattern[i + 1] == u'*') {
            if (i + 2 < size && pattern[i + 2] == u'/') {
                expression += QStringLiteral("(?:.*/)?");
                i += 2;
            } else {
                expression += QStringLiteral(".*");
                i += 1;
            }
            continue;
        }
        if (c == u'[') {
            const qsizetype close = closingBracket(pattern, i);
            if (close >= 0) {
                QString set = pattern.sliced(i + 1, close - i - 1);
                // Doubled so that the expression reads a backslash as itself and not as an escape.
                set.replace(u'\\', QStringLiteral("\\\\"));
                if (set.startsWith(u'!'))
                    set[0] = u'^';
                expression += u'[' + set + u']';
                i = close;
                continue;
            }
        }
        if (c == u'*') {
            expression += QStringLiteral("[^/]*");
        } else if (c == u'?') {
            expression += QStringLiteral("[^/]");
        } else if (c == u'{') {
            expression += QStringLiteral("(?:");
            ++depth;
        } else if (c == u'}' && depth > 0) {
            expression += u')';
            --depth;
        } else if (c == u',' && depth > 0) {
            expression += u'|';
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    if (depth > 0)
        throw FileToolError(u'`' + pattern + QStringLiteral("` has a `{` without a `}`."));
    expression += u'$';
    // Sets are copied without checking their ranges, so "[z-a]" is only caught by compiling.
    if (!QRegularExpression(expression).isValid())
        throw FileToolError(u'`' + pattern + QStringLiteral("` isn't a valid glob pattern."));
    return expression;
}

GlobMatcher globMatcher(const QString &pattern) {
    QString cleaned = pattern.trimmed();
    if (cleaned.startsWith(QStringLiteral("./")))
        cleaned = cleaned.sliced(2);
    // Shared, so copies of the matcher reuse one compiled expression.
    auto expression = std::make_shared<const QRegularExpression>(globRegExp(cleaned));
    if (cleaned.contains(u'/'))
        return [expression](QStringView path) { return expression->match(path).hasMatch(); };
    return [expression](QStringView path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return expression->match(slash < 0 ? path : path.sliced(slash + 1)).hasMatch();
    };
}

}  // namespace pelto::tools
