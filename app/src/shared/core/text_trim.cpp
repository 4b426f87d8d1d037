/*
 * Trims blanks, as isTrimmedBlank defines them, by narrowing a view; nothing is copied, so the
 * text must outlive the result.
 */
#include "shared/core/text_trim.h"

namespace pelto {

QStringView trimBlanksEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && isTrimmedBlank(text[end - 1].unicode()))
        --end;
    return text.first(end);
}

QStringView trimBlanks(QStringView text) {
    // With the end trimmed first, an all-blank text is already empty here and the loop below does
    // not run.
    const QStringView head = trimBlanksEnd(text);
    qsizetype start = 0;
    while (start < head.size() && isTrimmedBlank(head[start].unicode()))
        ++start;
    return head.sliced(start);
}

}  // namespace pelto
