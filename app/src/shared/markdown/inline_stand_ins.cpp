#include "shared/markdown/inline_stand_ins.h"

#include <QRegularExpression>

namespace pelto {

namespace {

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2f) || (u >= 0x3a && u <= 0x40) || (u >= 0x5b && u <= 0x60) || (u >= 0x7b && u <= 0x7e);
}

qsizetype runLength(const QString &text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && text[end] == text[at])
        ++end;
    return end - at;
}

// A code span opened by the backtick run at `at` ends after the next run of the same length; an
// unmatched run is only text.
qsizetype codeSpanLength(const QString &text, qsizetype at) {
    const qsizetype ticks = runLength(text, at);
    for (qsizetype i = at + ticks; i < text.size();) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        const qsizetype run = runLength(text, i);
        if (run == ticks)
            return i + run - at;
        i += run;
    }
    return ticks;
}

// An autolink or a piece of raw HTML at `at`, as CommonMark defines them; 0 when there is none.
qsizetype angleLength(const QString &text, qsizetype at) {
    static const QRegularExpression pattern(
        QStringLiteral("<[A-Za-z][A-Za-z0-9.+-]{1,31}:[^\\x00-\\x20<>]*>"
                       "|<[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*>"
                       "|<[A-Za-z][A-Za-z0-9-]*(?:[ \\t\\n]+[A-Za-z_:][A-Za-z0-9_.:-]*"
                       "(?:[ \\t\\n]*=[ \\t\\n]*(?:[^ \\t\\n\"'=<>`]+|'[^']*'|\"[^\"]*\"))?)*[ \\t\\n]*/?>"
                       "|</[A-Za-z][A-Za-z0-9-]*[ \\t\\n]*>"
                       "|<!--(?:-?>|[\\s\\S]*?-->)"
                       "|<\\?[\\s\\S]*?\\?>"
                       "|<![A-Za-z][^>]*>"
                       "|<!\\[CDATA\\[[\\s\\S]*?\\]\\]>"));
    const QRegularExpressionMatch match =
        pattern.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? match.capturedLength() : 0;
}

// The "(destination "title")" of an inline link at `at`, just after its "]"; 0 when there is none.
// The destination is the link's, so nothing in it is looked at for syntaxes.
qsizetype linkTailLength(const QString &text, qsizetype at) {
    qsizetype i = at;
    if (i >= text.size() || text[i] != u'(')
        return 0;
    ++i;
    auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n'))
            ++i;
    };
    skipBlanks();
    if (i < text.size() && text[i] == u'<') {
        for (++i; i < text.size() && text[i] != u'>'; ++i) {
            if (text[i] == u'\n' || text[i] == u'<')
                return 0;
            if (text[i] == u'\\')
                ++i;
        }
        if (i >= text.size())
            return 0;
        ++i;
    } else {
        int depth = 0;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1]))
                ++i;
            else if (c == u'(')
                ++depth;
            else if (c == u')' && depth-- == 0)
                break;
            else if (c.unicode() <= 0x20)
                break;
        }
    }
    skipBlanks();
    if (i < text.size() && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'(')) {
        const QChar close = text[i] == u'(' ? QChar(u')') : text[i];
        for (++i; i < text.size() && text[i] != close; ++i)
            if (text[i] == u'\\')
                ++i;
        if (i >= text.size())
            return 0;
        ++i;
        skipBlanks();
    }
    return i < text.size() && text[i] == u')' ? i + 1 - at : 0;
}

char32_t codePointBefore(const QString &text, qsizetype at) {
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
    return text[at - 1].unicode();
}

char32_t codePointAt(const QString &text, qsizetype at) {
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// md4c counts only Unicode's punctuation classes as punctuation; CommonMark counts its symbols too
// ("*£*bravo" is no emphasis), so a run beside a symbol gets a stand-in neighbour md4c reads as one.
bool isSymbolOnlyToCommonMark(char32_t c) {
    if (c < 0x80)
        return false;
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

}  // namespace

InlineStandIns::InlineStandIns(const QString &original, const MarkdownSyntaxes &syntaxes)
    : original_(original), syntaxes_(syntaxes) {}

void InlineStandIns::insert(qsizetype at, const QString &text) {
    QString &here = insertions_[at];
    // Two code spans side by side must not merge into one longer backtick run.
    if (here.endsWith(u'`') && text.startsWith(u'`'))
        here += neutralCharacter();
    here += text;
}

void InlineStandIns::scan(const InlineContent &content) {
    const QString &text = content.text;
    // A stand-in code span needs a backtick run no run of the block matches, or it could close one.
    qsizetype longestRun = 0;
    for (qsizetype i = text.indexOf(u'`'); i >= 0; i = text.indexOf(u'`', i)) {
        const qsizetype run = runLength(text, i);
        longestRun = std::max(longestRun, run);
        i += run;
    }
    const QString ticks(longestRun + 1, u'`');
    int openBrackets = 0;

    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        bool matched = false;
        for (const InlineSyntax &syntax : syntaxes_.inlines) {
            if (syntax.trigger != c.unicode())
                continue;
            std::optional<InlineMatch> match = syntax.match(text, i);
            if (!match || match->length <= 0)
                continue;
            const qsizetype start = content.origin[i];
            const qsizetype end = content.origin[i + match->length - 1] + 1;
            // A backtick right beside the stand-in would lengthen its run; a neutral character parts them.
            insert(start, start > 0 && original_[start - 1] == u'`' ? neutralCharacter() + ticks : ticks);
            for (qsizetype j = start; j < end; ++j)
                if (original_[j] == u'`')
                    replacements_.push_back({j, j + 1, QStringLiteral("'")});
            insert(end, end < original_.size() && original_[end] == u'`' ? ticks + neutralCharacter() : ticks);
            atoms_.push_back({start, end, std::move(match->node)});
            i += match->length;
            matched = true;
            break;
        }
        if (matched)
            continue;
        if (c == u'\\') {
            i += (i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) ? 2 : 1;
        } else if (c == u'`') {
            i += codeSpanLength(text, i);
        } else if (c == u'<') {
            i += std::max<qsizetype>(1, angleLength(text, i));
        } else if (c == u'[') {
            ++openBrackets;
            ++i;
        } else if (c == u']') {
            ++i;
            if (openBrackets > 0) {
                --openBrackets;
                i += linkTailLength(text, i);
            }
        } else {
            if (c != u'*' && c != u'_') {
                ++i;
                continue;
            }
            const DelimiterSyntax *delimiter = nullptr;
            for (const DelimiterSyntax &syntax : syntaxes_.delimiters)
                if (syntax.character == c.unicode())
                    delimiter = &syntax;
            const qsizetype end = i + runLength(text, i);
            const char32_t before = i > 0 ? codePointBefore(text, i) : 0;
            const char32_t after = end < text.size() ? codePointAt(text, end) : 0;
            bool beforeAsPunctuation = isSymbolOnlyToCommonMark(before);
            bool afterAsPunctuation = isSymbolOnlyToCommonMark(after);
            // A run at either end of the block is judged as written.
            if (delimiter && i > 0 && end < text.size()) {
                const DelimiterNeighbours neighbours = delimiter->classify(before, after);
                beforeAsPunctuation = beforeAsPunctuation || neighbours == DelimiterNeighbours::beforeAsPunctuation;
                afterAsPunctuation = afterAsPunctuation || neighbours == DelimiterNeighbours::afterAsPunctuation;
            }
            if (beforeAsPunctuation)
                insert(content.origin[i], neutralCharacter());
            if (afterAsPunctuation)
                insert(content.origin[end - 1] + 1, neutralCharacter());
            i = end;
        }
    }
}

std::vector<SourceEdit> InlineStandIns::edits() const {
    std::vector<SourceEdit> all = replacements_;
    for (const auto &[at, text] : insertions_)
        all.push_back({at, at, text});
    return all;
}

}  // namespace pelto
