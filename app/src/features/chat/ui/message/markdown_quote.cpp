/*
 * Both functions leave their arguments alone and return new values. insertQuote widens the cut
 * over the blanks around the selection, then adds only the line breaks that are lacking before the
 * quote.
 */
#include "features/chat/ui/message/markdown_quote.h"

#include <QStringList>

#include "shared/core/text_trim.h"

namespace pelto {

QString markdownQuote(const QString &text) {
    // The copy is needed because replace changes the string it is called on.
    QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    while (!lines.isEmpty() && trimBlanks(lines.front()).isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && trimBlanks(lines.back()).isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        const QStringView kept = trimBlanksEnd(line);
        line = kept.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + kept.toString();
    }
    return lines.join(u'\n');
}

QuotedText insertQuote(const QuotedText &value, const QString &quote) {
    const QString &text = value.text;
    qsizetype start = value.selectionStart;
    qsizetype end = value.selectionEnd;
    if (start < 0 || end < 0)
        start = end = text.size();
    // The start is bounded first because clamp needs its lower limit no higher than its upper one.
    // A reversed selection from 5 to 2 becomes an empty one at 5.
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());

    qsizetype beforeEnd = start;
    while (beforeEnd > 0 && (text[beforeEnd - 1] == u' ' || text[beforeEnd - 1] == u'\t'))
        --beforeEnd;
    qsizetype afterStart = end;
    while (afterStart < text.size() && (text[afterStart] == u' ' || text[afterStart] == u'\t'))
        ++afterStart;
    // One line break is taken in, as the quote brings its own two. With the caret at 2 in "a \nb",
    // quoting "> q" gives "a\n\n> q\n\nb" and the caret at 8.
    if (afterStart < text.size() && text[afterStart] == u'\n')
        ++afterStart;
    const QStringView before = QStringView(text).first(beforeEnd);

    QString separator;
    if (before.isEmpty() || before.endsWith(u"\n\n"))
        separator = QString();
    else if (before.endsWith(u'\n'))
        separator = QStringLiteral("\n");
    else
        separator = QStringLiteral("\n\n");
    const QString inserted = separator + quote + QStringLiteral("\n\n");
    const qsizetype caret = before.size() + inserted.size();
    return {before.toString() + inserted + text.sliced(afterStart), caret, caret};
}

}  // namespace pelto
