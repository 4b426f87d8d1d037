#include "features/chat/ui/composer/markdown_lists.h"

#include <QRegularExpression>

#include "shared/core/text_trim.h"

namespace pelto {

namespace {

// A list item (indentation, a bullet or a number with its delimiter, an optional check box, then at
// least one blank or tab), or a run of quote markers.
const QRegularExpression &listMarkerPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([ \t]*)(?:([-*+])|(\d{1,9})([.)]))( \[[ xX]\])?[ \t]+|^([ \t]*)(>[ \t]?)+)"));
    return pattern;
}

bool groupCaptured(const QRegularExpressionMatch &match, int group) { return match.capturedStart(group) >= 0; }

QString withoutTrailingTabsAndBlanks(QString text) {
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

}  // namespace

QString nextMarker(const QRegularExpressionMatch &match, bool sameNumber) {
    const QString box = groupCaptured(match, 5) ? QStringLiteral(" [ ]") : QString();
    if (groupCaptured(match, 2))
        return match.captured(2) + box + u' ';
    const qint64 number = match.captured(3).toLongLong() + (sameNumber ? 0 : 1);
    return QString::number(number) + match.captured(4) + box + u' ';
}

std::optional<ComposerValue> continueMarkdownList(const ComposerValue &value) {
    const QString &text = value.text;
    const int caret = value.selectionEnd;
    if (value.selectionStart != value.selectionEnd || caret < 0 || caret > text.size())
        return std::nullopt;
    const int lineStart = caret == 0 ? 0 : int(text.lastIndexOf(u'\n', caret - 1)) + 1;
    const qsizetype found = text.indexOf(u'\n', caret);
    const int lineEnd = found < 0 ? int(text.size()) : int(found);
    const QString line = text.mid(lineStart, lineEnd - lineStart);
    const QRegularExpressionMatch match = listMarkerPattern().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const int markerEnd = int(match.capturedEnd(0));
    // A break inside the marker itself is an ordinary line break.
    if (caret - lineStart < markerEnd)
        return std::nullopt;
    const bool quote = groupCaptured(match, 7);
    const QString indentation = quote ? match.captured(6) : match.captured(1);

    QString next = text;
    int at = caret;
    if (!trimBlanks(QStringView(line).mid(markerEnd)).isEmpty() || caret != lineEnd) {
        const QString marker =
            quote ? indentation + withoutTrailingTabsAndBlanks(match.captured(0).mid(indentation.size())) + u' '
                  : indentation + nextMarker(match);
        next.insert(caret, u'\n' + marker);
        at = caret + 1 + int(marker.size());
    } else {
        // An empty item with the caret at its end: one level less, or the end of the list.
        QString replacement;
        if (quote) {
            const qsizetype levels = match.captured(0).count(u'>');
            if (levels >= 2)
                replacement = indentation + QStringLiteral("> ").repeated(levels - 1);
        } else if (!indentation.isEmpty()) {
            const int cut = indentation.front() == u'\t' ? 1 : std::min(2, int(indentation.size()));
            replacement = indentation.mid(cut) + nextMarker(match, true);
        }
        next.replace(lineStart, lineEnd - lineStart, replacement);
        at = lineStart + int(replacement.size());
    }
    return ComposerValue{next, at, at};
}

}  // namespace pelto
