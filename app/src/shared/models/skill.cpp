/*
 * Reads skills and commands from Markdown with front matter, finds the one a typed "/name" calls,
 * and builds the prompt that runs it. `parse` sets `folder` and `parseCommand` sets `commandFile`;
 * later methods tell the two kinds apart by which is set. `prompt` fills the arguments into the
 * body and then appends what `referencedFiles` holds, so that list must be filled before the call.
 */
#include "shared/models/skill.h"

#include <QRegularExpression>
#include <QSet>

#include "shared/core/text_trim.h"
#include "shared/models/front_matter.h"

namespace pelto {

namespace {

QString trimmed(QStringView text) { return trimBlanks(text).toString(); }

std::optional<QString> nonEmpty(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QString skillScopeText(SkillScope scope) {
    return scope == SkillScope::project ? QStringLiteral("SkillScope.project") : QStringLiteral("SkillScope.user");
}

Skill Skill::parse(const QString &text, const QString &folder, const QString &name) {
    const FrontMatterText parsed = parseFrontmatter(text);
    Skill skill;
    skill.name = parsed.frontMatter.value(QStringLiteral("name"));
    if (skill.name.isEmpty())
        skill.name = name;
    skill.description = parsed.frontMatter.value(QStringLiteral("description"));
    skill.body = trimmed(parsed.body);
    skill.folder = folder;
    return skill;
}

Skill Skill::parseCommand(const QString &text, const QString &path, const QString &name) {
    static const QRegularExpression heading(QStringLiteral("^#+\\s*"));
    const FrontMatterText parsed = parseFrontmatter(text);
    Skill skill;
    // A command's name is the caller's; a "name" in the front matter is not read.
    skill.name = name;
    skill.body = trimmed(parsed.body);
    skill.description = parsed.frontMatter.value(QStringLiteral("description"));
    // Without a description the first line of the body serves, less its heading marks: "## Fix the
    // build" gives "Fix the build".
    if (skill.description.isEmpty() && !skill.body.isEmpty()) {
        QString first = skill.body.section(u'\n', 0, 0);
        first.remove(heading);
        skill.description = trimmed(first);
    }
    skill.argumentHint = nonEmpty(parsed.frontMatter.value(QStringLiteral("argument-hint")));
    skill.commandFile = path;
    return skill;
}

std::optional<QString> Skill::file() const {
    if (commandFile)
        return commandFile;
    if (folder)
        return *folder + QStringLiteral("/SKILL.md");
    return std::nullopt;
}

std::optional<QString> Skill::folderName() const {
    if (!folder)
        return std::nullopt;
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Splits on both kinds of slash and skips empty parts, so a slash at the end does no harm:
    // "/skills/pdf/" gives "pdf". A path of slashes alone has no name.
    const QStringList segments = folder->split(separators, Qt::SkipEmptyParts);
    return segments.isEmpty() ? std::nullopt : std::optional<QString>(segments.last());
}

Skill Skill::inScope(SkillScope where) const {
    Skill copy = *this;
    copy.scope = where;
    return copy;
}

QStringList Skill::fileReferences() const {
    if (!commandFile)
        return {};
    static const QRegularExpression reference(QStringLiteral("(?<![\\w@`/.-])@([\\w./-]+)"));
    static const QRegularExpression trailing(QStringLiteral("[.,:;]+$"));
    static const QRegularExpression extension(QStringLiteral("\\.\\w+$"));
    QStringList references;
    QSet<QString> seen;
    auto it = reference.globalMatch(body);
    while (it.hasNext()) {
        QString found = it.next().captured(1);
        // Drops the full stop of a sentence: "see @docs/a.md." refers to "docs/a.md".
        found.remove(trailing);
        // A mention needs a slash or an extension to count as a file, so "@README.md" is kept and
        // "@someone" is not.
        if (!found.contains(u'/') && !extension.match(found).hasMatch())
            continue;
        // Only relative paths without a ".." segment are kept; "a..b" passes, since whole segments
        // are compared.
        if (found.startsWith(u'/') || found.split(u'/').contains(QStringLiteral("..")))
            continue;
        if (!seen.contains(found)) {
            seen.insert(found);
            references.append(found);
        }
    }
    return references;
}

std::optional<SkillInvocation> findSkillInvocation(const QString &text, const std::vector<Skill> &skills) {
    // The name runs to the first blank and the rest, line breaks included, is the arguments: "/fix
    // a b" gives "fix" and "a b".
    static const QRegularExpression invocation(QStringLiteral("^/(\\S+)(?:\\s+([\\s\\S]*))?$"));
    const QRegularExpressionMatch match = invocation.match(trimmed(text));
    if (!match.hasMatch())
        return std::nullopt;
    // The first skill of that name wins, so the order of the list decides between duplicates.
    for (const Skill &skill : skills)
        if (skill.name == match.captured(1))
            return SkillInvocation{skill, trimmed(match.captured(2))};
    return std::nullopt;
}

bool isValidSkillName(const QString &name) {
    // Lowercase runs joined by single hyphens: "pdf-tools" passes, "pdf--tools" and "-pdf" do not.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    return name.size() <= 64 && valid.match(name).hasMatch();
}

QString Skill::prompt(const QString &arguments) const {
    // One pass, so that arguments holding "$1" are not replaced again.
    static const QRegularExpression marker(QStringLiteral("\\$ARGUMENTS|\\$([1-9])(?![0-9])"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = arguments.split(blanks, Qt::SkipEmptyParts);
    QString expanded;
    qsizetype from = 0;
    auto it = marker.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        expanded += body.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        // The group is empty only for `$ARGUMENTS`. Numbered markers are filled in for commands
        // alone, and a skill keeps them as text. With arguments "a b", "$2" becomes "b" and "$3"
        // disappears.
        if (match.captured(1).isEmpty())
            expanded += arguments;
        else if (!commandFile)
            expanded += match.captured();
        else if (const int index = match.captured(1).toInt() - 1; index < words.size())
            expanded += words[index];
    }
    // Adds the text after the last marker, or the whole body when there was none.
    expanded += body.mid(from);

    QString text = QStringLiteral("The user ran the `/%1` %2. Follow its instructions")
                       .arg(name, commandFile ? QStringLiteral("command") : QStringLiteral("skill"));
    if (folder)
        text += QStringLiteral("; any files they mention are in `%1`").arg(*folder);
    // Both values go in with one `arg` call, so a "%1" or "%2" inside the body is not replaced in
    // turn.
    text += QStringLiteral(".\n\n<skill name=\"%1\">\n%2\n</skill>").arg(name, expanded);
    for (const auto &[path, content] : referencedFiles) {
        text += QStringLiteral("\n\n<file path=\"%1\">\n").arg(path) + content;
        // Puts the closing tag on its own line without doubling a newline the content already has.
        if (!content.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += QStringLiteral("</file>");
    }
    return text;
}

}  // namespace pelto
