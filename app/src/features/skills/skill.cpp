#include "features/skills/skill.h"

#include <QRegularExpression>

namespace pelto {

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
        if (match.captured(1).isEmpty())
            expanded += arguments;
        else if (!commandFile)
            expanded += match.captured();
        else if (const int index = match.captured(1).toInt() - 1; index < words.size())
            expanded += words[index];
    }
    expanded += body.mid(from);

    QString text = QStringLiteral("The user ran the `/%1` %2. Follow its instructions")
                       .arg(name, commandFile ? QStringLiteral("command") : QStringLiteral("skill"));
    if (folder)
        text += QStringLiteral("; any files they mention are in `%1`").arg(*folder);
    text += QStringLiteral(".\n\n<skill name=\"%1\">\n%2\n</skill>").arg(name, expanded);
    for (const auto &[path, content] : referencedFiles) {
        text += QStringLiteral("\n\n<file path=\"%1\">\n").arg(path) + content;
        if (!content.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        text += QStringLiteral("</file>");
    }
    return text;
}

}  // namespace pelto
