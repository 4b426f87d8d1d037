/*
 * Splits text into lines in one pass, and counts line feeds by repeated search. The two can
 * differ, as a lone "\r" ends a line but is not counted.
 */
#include "shared/core/text_lines.h"

namespace pelto {

QStringList textLines(const QString &text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        // Steps over the second half of a pair, so "a\r\nb" gives no empty line between "a" and
        // "b".
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

qsizetype lineFeedCount(QStringView text) {
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1))
        ++count;
    return count;
}

}  // namespace pelto
