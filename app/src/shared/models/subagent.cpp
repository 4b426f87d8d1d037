/*
 * Turns a Markdown text with front matter into a subagent record. Parsing rejects nothing itself:
 * it fills in what the text gives, and a caller asks isUsable afterwards whether the result can be
 * run.
 */
#include "shared/models/subagent.h"

#include <QRegularExpression>

#include "shared/core/text_trim.h"
#include "shared/models/front_matter.h"

namespace pelto {

namespace {

std::optional<QString> trimmedValue(const FrontMatter &frontMatter, const char *key) {
    const QString value = trimBlanks(frontMatter.value(QString::fromLatin1(key))).toString();
    // A blank value becomes none, so the model and effort are never present but empty.
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

}  // namespace

Subagent Subagent::parse(const QString &text, const QString &path, const QString &name) {
    static const QRegularExpression listPunctuation(QStringLiteral("[\\[\\]\"']"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const FrontMatterText parsed = parseFrontmatter(text);
    const FrontMatter &front = parsed.frontMatter;
    Subagent agent;
    agent.name = front.value(QStringLiteral("name"));
    if (agent.name.isEmpty())
        agent.name = name;
    agent.description = front.value(QStringLiteral("description"));
    agent.prompt = trimBlanks(parsed.body).toString();
    // An empty value leaves the tools unset, which means no restriction.
    if (const QString listed = front.value(QStringLiteral("tools")); !listed.isEmpty()) {
        QStringList tools;
        // Removing brackets and quotes first lets one split serve all list forms: ["Read", 'Grep']
        // becomes Read, Grep and then two names. The lone "-" pieces are the markers of a list
        // written one item per line.
        for (const QString &piece : QString(listed).remove(listPunctuation).split(separators, Qt::SkipEmptyParts))
            if (piece != QLatin1String("-") && !tools.contains(piece))
                tools.append(piece);
        agent.tools = tools;
    }
    agent.model = trimmedValue(front, "model");
    agent.effort = trimmedValue(front, "effort");
    if (agent.effort)
        agent.effort = agent.effort->toLower();
    agent.path = path;
    return agent;
}

bool Subagent::isUsable() const {
    static const QRegularExpression blank(QStringLiteral("\\s"));
    return !name.contains(blank) && !prompt.isEmpty();
}

}  // namespace pelto
