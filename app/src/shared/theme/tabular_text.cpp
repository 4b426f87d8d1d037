/*
 * Measures, cuts and draws a line through one layout walk, so the measured width and the drawn
 * positions can't drift apart. The constructor finds the widest digit; the walk then splits the
 * text into single digits and the stretches between them, handing each with its x to callbacks.
 * Measuring passes empty callbacks, drawing passes painter calls, and eliding measures repeatedly.
 */
#include "shared/theme/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace pelto {

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// ASCII digits only; digits of other scripts stay in the shaped stretches.
bool isFigure(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

TabularText::TabularText(const TextStyle &style) : style_(style) {
    if (!style_.tabularFigures)
        return;
    const QFontMetricsF metrics(style_.font);
    // Measured as strings, as the text is drawn: the single-character advance leaves out the
    // letter spacing.
    for (char16_t c = u'0'; c <= u'9'; ++c)
        digitCell_ = std::max(digitCell_, metrics.horizontalAdvance(QString(QChar(c))));
}

template <typename Run, typename Digit>
qreal TabularText::layOut(const QString &text, Run run, Digit digit) const {
    // No cell width means the whole line is one run, shaped and measured as usual.
    if (digitCell_ <= 0) {
        run(text, 0.0);
        return QFontMetricsF(style_.font).horizontalAdvance(text);
    }
    const QFontMetricsF metrics(style_.font);
    qreal x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        if (isFigure(text.at(start))) {
            // Half the spare width goes on each side: a 6 px digit in an 8 px cell at x = 20 is
            // drawn at 21, and the next item starts at 28.
            digit(text.at(start), x + (digitCell_ - metrics.horizontalAdvance(QString(text.at(start)))) / 2);
            x += digitCell_;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !isFigure(text.at(end)))
            ++end;
        const QString stretch = text.mid(start, end - start);
        run(stretch, x);
        x += metrics.horizontalAdvance(stretch);
        start = end;
    }
    return x;
}

qreal TabularText::width(const QString &text) const {
    return layOut(
        text, [](const QString &, qreal) {}, [](QChar, qreal) {});
}

QString TabularText::elided(const QString &text, qreal room) const {
    if (width(text) <= room)
        return text;
    if (width(kEllipsis) > room)
        return {};
    // Cut only between characters as the reader sees them, so no accent or surrogate pair is split.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // The end of the text is left out as a cut, since the full text is already known not to fit.
    for (qsizetype at = boundaries.toNextBoundary(); at > 0 && at < text.size(); at = boundaries.toNextBoundary())
        cuts.push_back(at);
    // Longer starts are never narrower, so the longest that fits is found by halving.
    qsizetype low = 0, high = qsizetype(cuts.size());
    // The search is over how many cuts are usable: low is a count known to fit, and 0 stands for
    // the ellipsis alone, which was checked above.
    while (low < high) {
        // Rounding up keeps middle at 1 or more and makes low advance; with low 0 and high 1,
        // rounding down would index cuts[-1].
        const qsizetype middle = (low + high + 1) / 2;
        if (width(text.left(cuts[middle - 1]) + kEllipsis) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    return (low == 0 ? QString() : text.left(cuts[low - 1])) + kEllipsis;
}

void TabularText::draw(QPainter &painter, QPointF origin, const QString &text) const {
    painter.save();
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    layOut(
        text, [&](const QString &stretch, qreal x) { painter.drawText(origin + QPointF(x, 0), stretch); },
        [&](QChar figure, qreal x) { painter.drawText(origin + QPointF(x, 0), QString(figure)); });
    painter.restore();
}

}  // namespace pelto
