#include "features/chat/ui/message/math_markdown.h"

#include <QRegularExpression>

#include "shared/core/text_trim.h"

namespace pelto {

namespace {

const QString inlineName = QStringLiteral("math-inline");

QRegularExpressionMatch matchAt(const QRegularExpression &pattern, QStringView text, qsizetype at) {
    return pattern.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
}

// Two dollars around display math, or one around text math that neither starts nor ends with white
// space and whose closing dollar is not followed by a digit, so that two prices in a sentence stay
// text. A backslash takes the character after it along, so an escaped dollar never closes.
std::optional<InlineMatch> dollarMath(QStringView text, qsizetype at) {
    static const QRegularExpression pattern(
        QStringLiteral("\\$\\$((?:[^$\\\\]|\\\\.)+?)\\$\\$"
                       "|\\$((?:[^\\s$\\\\]|\\\\.)(?:(?:[^$\\\\]|\\\\.)*?(?:[^\\s$\\\\]|\\\\.))?)\\$(?![0-9])"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = matchAt(pattern, text, at);
    if (!match.hasMatch())
        return std::nullopt;
    const bool display = match.capturedStart(1) >= 0;
    const QString tex = trimBlanks(match.capturedView(display ? 1 : 2)).toString();
    return InlineMatch{match.capturedLength(), mathElement(inlineName, tex, match.captured(0), display)};
}

// "\(" and "\)" around text math, "\[" and "\]" around display math within a paragraph.
std::optional<InlineMatch> bracketMath(QStringView text, qsizetype at) {
    static const QRegularExpression pattern(QStringLiteral("\\\\\\(([\\s\\S]+?)\\\\\\)|\\\\\\[([\\s\\S]+?)\\\\\\]"));
    const QRegularExpressionMatch match = matchAt(pattern, text, at);
    if (!match.hasMatch())
        return std::nullopt;
    const bool display = match.capturedStart(2) >= 0;
    const QString tex = trimBlanks(match.capturedView(display ? 2 : 1)).toString();
    return InlineMatch{match.capturedLength(), mathElement(inlineName, tex, match.captured(0), display)};
}

std::optional<BlockOpening> mathOpening(QStringView line) {
    if (line.startsWith(u"$$"))
        return BlockOpening{2, QStringLiteral("$$")};
    if (line.startsWith(u"\\["))
        return BlockOpening{2, QStringLiteral("\\]")};
    return std::nullopt;
}

// The TeX lines run from after the opener to the first line whose text ends with the closer; a block
// that is never closed takes every line it was given.
MarkdownNode mathBlock(const QStringList &lines) {
    QStringView first = lines.value(0);
    qsizetype indent = 0;
    while (indent < first.size() && indent < 3 && first[indent] == u' ')
        ++indent;
    first = first.sliced(indent);
    const std::optional<BlockOpening> opening = mathOpening(first);
    const QString closer = opening ? opening->closer : QStringLiteral("$$");
    QStringList texLines;
    QStringView candidate = first.sliced(opening ? opening->length : 0);
    for (qsizetype next = 1;; ++next) {
        const QStringView kept = trimBlanksEnd(candidate);
        if (kept.endsWith(closer)) {
            texLines.append(kept.chopped(closer.size()).toString());
            break;
        }
        texLines.append(candidate.toString());
        if (next >= lines.size())
            break;
        candidate = lines[next];
    }
    return mathElement(QStringLiteral("math-block"), trimBlanks(texLines.join(u'\n')).toString(), lines.join(u'\n'),
                       true);
}

}  // namespace

const std::vector<InlineSyntax> &mathInlineSyntaxes() {
    static const std::vector<InlineSyntax> syntaxes{{u'$', dollarMath}, {u'\\', bracketMath}};
    return syntaxes;
}

const std::vector<BlockSyntax> &mathBlockSyntaxes() {
    static const std::vector<BlockSyntax> syntaxes{{mathOpening, mathBlock}};
    return syntaxes;
}

MarkdownNode mathElement(const QString &name, const QString &tex, const QString &source, bool display) {
    MarkdownNode element = MarkdownNode::element(name);
    element.setAttribute(QStringLiteral("tex"), tex);
    element.setAttribute(QStringLiteral("source"), source);
    element.setAttribute(QStringLiteral("display"), display ? QStringLiteral("true") : QStringLiteral("false"));
    return element;
}

MathText mathOf(const MarkdownNode &element) { return {element.attribute(u"source"), element.attribute(u"tex")}; }

}  // namespace pelto
