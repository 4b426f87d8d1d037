// Older versions stored the whole system prompt, base prompt included, in place of the user's own
// instructions; this takes the user's part back out of it.
#include "shared/models/ai_settings.h"

#include <QRegularExpression>
#include <QSet>

namespace pelto {

QString AiSettings::instructionsFromSystemPrompt(const QString &legacy, const QString &basePrompt) {
    QSet<QString> baseLines;
    for (const QString &line : basePrompt.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            baseLines.insert(trimmed);
    }

    const QString text = legacy.trimmed();
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype counted = 0;
    qsizetype fromBase = 0;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        ++counted;
        if (baseLines.contains(trimmed))
            ++fromBase;
    }
    if (counted >= 2 * fromBase)
        return text;

    QStringList kept;
    for (const QString &line : lines)
        if (!baseLines.contains(line.trimmed()))
            kept.append(line);
    static const QRegularExpression manyBreaks(QStringLiteral("\n{3,}"));
    return kept.join(QLatin1Char('\n')).replace(manyBreaks, QStringLiteral("\n\n")).trimmed();
}

}  // namespace pelto
