/*
 * Splits a text into front matter, body and a list of unreadable lines. `parseFrontmatter` finds
 * both fences before it reads any key, so a text without a complete block comes back untouched. It
 * then goes line by line, remembering the latest key so that indented lines can extend that key's
 * value through `value` and `set`.
 */
#include "shared/models/front_matter.h"

#include <QRegularExpression>

#include "shared/core/text_trim.h"

namespace pelto {

namespace {

QString trimmed(QStringView text) { return trimBlanks(text).toString(); }

// Strips one matching pair of quotes and leaves mismatched ones alone. The size check keeps a lone
// quote character, which both starts and ends with itself, from counting as a pair.
QString unquoted(const QString &value) {
    if (value.size() >= 2 &&
        ((value.startsWith(u'"') && value.endsWith(u'"')) || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

void FrontMatter::set(const QString &key, const QString &value) {
    for (auto &[existing, old] : entries_)
        if (existing == key) {
            old = value;
            return;
        }
    entries_.emplace_back(key, value);
}

// An empty result is ambiguous, since a key may be stored with an empty value; `contains` tells
// the two apart.
QString FrontMatter::value(const QString &key) const {
    for (const auto &[existing, value] : entries_)
        if (existing == key)
            return value;
    return {};
}

bool FrontMatter::contains(const QString &key) const {
    for (const auto &entry : entries_)
        if (entry.first == key)
            return true;
    return false;
}

FrontMatterText parseFrontmatter(const QString &text) {
    // Line endings are unified in a copy, so the early returns can hand back the original with its
    // own endings.
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = unified.split(u'\n');
    if (lines.isEmpty() || trimBlanks(lines.first()) != QLatin1String("---"))
        return {{}, text, {}};
    qsizetype close = -1;
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (trimBlanks(lines[i]) == QLatin1String("---")) {
            close = i;
            break;
        }
    if (close < 0)
        return {{}, text, {QStringLiteral("the front matter opened on line 1 has no closing \"---\" line")}};

    // The key must start in the first column, which makes an indented "name: b" a continuation and
    // not a new key.
    static const QRegularExpression keyLine(QStringLiteral("^([\\w-]+):\\s*(.*)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    FrontMatterText result;
    QString current;
    for (qsizetype i = 1; i < close; ++i) {
        const QString &line = lines[i];
        if (const QRegularExpressionMatch match = keyLine.match(line); match.hasMatch()) {
            current = match.captured(1);
            const QString value = trimmed(match.captured(2));
            // A block marker is stored as an empty value; otherwise the ">" would become the first
            // word of the joined text.
            const bool blockFollows = value == QLatin1String(">") || value == QLatin1String("|") ||
                                      value == QLatin1String(">-") || value == QLatin1String("|-");
            result.frontMatter.set(current, blockFollows ? QString() : unquoted(value));
        } else if (!line.isEmpty() && line.at(0).isSpace() && !current.isEmpty()) {
            const QString joined = result.frontMatter.value(current) + u' ' + trimmed(line);
            // Trimming again removes the joining space when the value was empty: "" and "one" give
            // "one", then "two" makes it "one two".
            result.frontMatter.set(current, trimmed(joined));
        } else if (!trimBlanks(line).isEmpty() && !line.startsWith(u'#') && !line.startsWith(QLatin1String("- "))) {
            // Comments, blank lines and YAML list items are normal; anything else is a typo that
            // silently drops a setting, so it is worth naming.
            result.problems.append(QStringLiteral("line %1 isn't a key and a value").arg(i + 1));
        }
    }
    // Splitting "Body\n" leaves an empty last piece, so joining restores the final line break.
    result.body = lines.mid(close + 1).join(u'\n');
    return result;
}

}  // namespace pelto
