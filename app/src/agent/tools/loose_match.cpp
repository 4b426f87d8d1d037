#include "agent/tools/loose_match.h"

#include "shared/core/text_trim.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <limits>

namespace pelto::tools {

namespace {

constexpr char16_t curlyDoubleOpen = 0x201c;
constexpr char16_t curlyDoubleClose = 0x201d;
constexpr char16_t curlySingleOpen = 0x2018;
constexpr char16_t curlySingleClose = 0x2019;

qsizetype indentationOf(QStringView line) {
    qsizetype n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return n;
}

// Both strategies are matched by hand rather than by a regular expression built from the model's
// text: such an expression grows with that text, and past some tens of kilobytes the engine refuses
// to compile it. The matching below is what the expressions in the comments would find; none of
// them can backtrack into another match, so one forward pass per start is exact.

// [ \t]*
qsizetype afterBlanks(QStringView text, qsizetype at) { return at + indentationOf(text.sliced(at)); }

// [ \t]*\r?\n: the position after the line break, or -1.
qsizetype afterLineBreak(QStringView text, qsizetype at) {
    at = afterBlanks(text, at);
    if (at < text.size() && text[at] == u'\n')
        return at + 1;
    if (at + 1 < text.size() && text[at] == u'\r' && text[at + 1] == u'\n')
        return at + 2;
    return -1;
}

// [ \t]*(?=\r?\n|\z): the position after the blanks when a line break or the end follows, or -1.
qsizetype atLineEnd(QStringView text, qsizetype at) {
    at = afterBlanks(text, at);
    const bool ends =
        at == text.size() || text[at] == u'\n' || (at + 1 < text.size() && text[at] == u'\r' && text[at + 1] == u'\n');
    return ends ? at : -1;
}

// `literal` at `at`: the position after it, or -1.
qsizetype afterLiteral(QStringView text, qsizetype at, QStringView literal) {
    return text.sliced(at).startsWith(literal) ? at + literal.size() : -1;
}

// The pieces joined by [ \t]*\r?\n, followed by [ \t]*(?=\r?\n|\z) when `toLineEnd`.
qsizetype lineEndSpacesMatchAt(QStringView text, qsizetype at, const QStringList &pieces, bool toLineEnd) {
    for (qsizetype j = 0; j < pieces.size() && at >= 0; ++j) {
        if (j > 0)
            at = afterLineBreak(text, at);
        if (at >= 0)
            at = afterLiteral(text, at, pieces[j]);
    }
    return at >= 0 && toLineEnd ? atLineEnd(text, at) : at;
}

struct IndentedMatch {
    qsizetype end = -1;
    QStringView indent;
};

// At a line start, in multi-line mode: ^(?<indent>[ \t]*) then the pieces less `least` leading
// characters, each after the first preceded by [ \t]*\r?\n and the indent (an empty piece stands
// for [ \t]*), then [ \t]*\r?\n when `endsWithBreak`, else [ \t]*(?=\r?\n|$).
IndentedMatch indentedMatchAt(QStringView text, qsizetype lineStart, const QStringList &pieces, qsizetype least,
                              bool endsWithBreak) {
    // The first piece starts with its own blanks beyond `least` and then a character that is not a
    // blank, so the indent is whatever the line's blanks leave before them.
    const QStringView first = QStringView(pieces.first()).sliced(least);
    const qsizetype lineBlanks = indentationOf(text.sliced(lineStart));
    const qsizetype ownBlanks = indentationOf(first);
    if (lineBlanks < ownBlanks)
        return {};
    const QStringView indent = text.sliced(lineStart, lineBlanks - ownBlanks);
    qsizetype at = afterLiteral(text, lineStart + indent.size(), first);
    for (qsizetype j = 1; j < pieces.size() && at >= 0; ++j) {
        at = afterLineBreak(text, at);
        if (at < 0)
            break;
        if (pieces[j].isEmpty()) {
            at = afterBlanks(text, at);
            continue;
        }
        at = afterLiteral(text, at, indent);
        if (at >= 0)
            at = afterLiteral(text, at, QStringView(pieces[j]).sliced(least));
    }
    if (at >= 0)
        at = endsWithBreak ? afterLineBreak(text, at) : atLineEnd(text, at);
    return {at, indent};
}

}  // namespace

std::vector<LooseRange> matchesIgnoringLineEndSpaces(const QString &fileText, const QString &oldText,
                                                     const QString &newText) {
    const QStringList lines = oldText.split(u'\n');
    QStringList pieces;
    for (const QString &line : lines)
        pieces << trimBlanksEnd(line).toString();
    if (std::all_of(pieces.begin(), pieces.end(), [](const QString &piece) { return piece.isEmpty(); }))
        return {};
    // A last line that ended in blanks ends the match at its line end; otherwise the match may end
    // inside a line, as an exact one may.
    const bool toLineEnd = pieces.last().size() != lines.last().size();
    std::vector<LooseRange> ranges;
    const QStringView text = fileText;
    for (qsizetype start = 0; start < text.size();) {
        if (!pieces.first().isEmpty()) {
            start = text.indexOf(pieces.first(), start);
            if (start < 0)
                break;
        }
        const qsizetype end = lineEndSpacesMatchAt(text, start, pieces, toLineEnd);
        if (end > start) {
            ranges.push_back({start, end, newText});
            start = end;
        } else {
            ++start;
        }
    }
    return ranges;
}

std::vector<LooseRange> matchesIgnoringIndentation(const QString &fileText, const QString &oldText,
                                                   const QString &newText) {
    QStringList pieces = oldText.split(u'\n');
    const bool endsWithBreak = pieces.size() >= 2 && pieces.last().isEmpty();
    if (endsWithBreak)
        pieces.removeLast();
    for (QString &piece : pieces)
        piece = trimBlanksEnd(piece).toString();
    if (pieces.first().isEmpty())
        return {};
    qsizetype least = std::numeric_limits<qsizetype>::max();
    for (const QString &piece : pieces)
        if (!piece.isEmpty())
            least = std::min(least, indentationOf(piece));

    const QStringList newPieces = newText.split(u'\n');
    const auto replacement = [&](QStringView indent) {
        QStringList lines;
        for (const QString &piece : newPieces) {
            if (trimBlanks(piece).isEmpty())
                lines << piece;
            else
                lines << indent.toString() + piece.sliced(std::min(indentationOf(piece), least));
        }
        return lines.join(u'\n');
    };
    std::vector<LooseRange> ranges;
    const QStringView text = fileText;
    // Line starts: the start of the text and every position after a line feed.
    for (qsizetype start = 0; start < text.size();) {
        const IndentedMatch match = indentedMatchAt(text, start, pieces, least, endsWithBreak);
        qsizetype next = start;
        if (match.end > start) {
            ranges.push_back({start, match.end, replacement(match.indent)});
            next = match.end;
            if (text[next - 1] == u'\n') {
                start = next;
                continue;
            }
        }
        next = text.indexOf(u'\n', next);
        if (next < 0)
            break;
        start = next + 1;
    }
    return ranges;
}

std::vector<LooseRange> looseMatches(const QString &fileText, const QString &oldText, const QString &newText) {
    std::vector<LooseRange> ranges = matchesIgnoringLineEndSpaces(fileText, oldText, newText);
    if (!ranges.empty())
        return ranges;
    const QString straightFile = straightQuotes(fileText);
    const QString straightOld = straightQuotes(oldText);
    if (straightFile != fileText || straightOld != oldText)
        ranges = matchesIgnoringLineEndSpaces(straightFile, straightOld, newText);
    if (ranges.empty())
        ranges = matchesIgnoringIndentation(straightFile, straightOld, newText);
    // The replacement follows the file: curly where the file's text there was curly, straight where
    // only the model wrote curly quotes.
    for (LooseRange &range : ranges) {
        const qsizetype length = range.end - range.start;
        if (QStringView(fileText).sliced(range.start, length) != QStringView(straightFile).sliced(range.start, length))
            range.replacement = curlyQuotes(range.replacement);
        else if (straightOld != oldText)
            range.replacement = straightQuotes(range.replacement);
    }
    return ranges;
}

QString straightQuotes(const QString &text) {
    QString out = text;
    for (QChar &c : out) {
        if (c == curlySingleOpen || c == curlySingleClose)
            c = u'\'';
        else if (c == curlyDoubleOpen || c == curlyDoubleClose)
            c = u'"';
    }
    return out;
}

QString curlyQuotes(const QString &text) {
    QString out = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'"' && c != u'\'')
            continue;
        const char16_t before = i > 0 ? text[i - 1].unicode() : 0;
        const bool opening = i == 0 || isTrimmedBlank(before) || before == u'(' || before == u'[' || before == u'{';
        if (c == u'"')
            out[i] = opening ? curlyDoubleOpen : curlyDoubleClose;
        else
            out[i] = opening ? curlySingleOpen : curlySingleClose;
    }
    return out;
}

namespace {

// Exactly the prefix readFile writes: the number right-aligned in 6 columns (or wider), a tab.
const QRegularExpression &lineNumberPrefix() {
    static const QRegularExpression prefix(
        QStringLiteral(R"(^(?: {5}\d| {4}\d\d| {3}\d{3}| {2}\d{4}| \d{5}|\d{6,})\t)"),
        QRegularExpression::MultilineOption);
    return prefix;
}

}  // namespace

QString withoutLineNumberPrefixes(const QString &text) {
    QString out = text;
    return out.remove(lineNumberPrefix());
}

std::optional<QString> withoutCopiedLineNumbers(const QString &text) {
    const QRegularExpression &prefix = lineNumberPrefix();
    const qsizetype lines = text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1);
    qsizetype prefixed = 0;
    for (QRegularExpressionMatchIterator it = prefix.globalMatch(text); it.hasNext(); it.next())
        ++prefixed;
    if (prefixed < lines)
        return std::nullopt;
    QString out = text;
    return out.remove(prefix);
}

std::optional<QString> withoutLineNumbers(const QString &text, qint64 firstLine) {
    if (text.isEmpty())
        return QString();
    QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString expected = QString::number(firstLine + i).rightJustified(6, u' ') + u'\t';
        if (!lines[i].startsWith(expected))
            return std::nullopt;
        lines[i].remove(0, expected.size());
    }
    return lines.join(u'\n');
}

}  // namespace pelto::tools
