/*
 * Draws and measures a single line of differently styled pieces. Painting and the report of the
 * visible text both go through layOut, so they agree on where the line is cut. The size hints come
 * from the uncut width, and the elide setting decides whether a layout may squeeze the line below
 * it.
 */
#include "features/chat/ui/session/span_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "shared/theme/tabular_text.h"

namespace pelto {

SpanLine::SpanLine(std::vector<TextSpan> spans, QWidget *parent) : QWidget(parent), spans_(std::move(spans)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text());
}

void SpanLine::setSpans(std::vector<TextSpan> spans) {
    spans_ = std::move(spans);
    setAccessibleName(text());
    updateGeometry();
    update();
}

void SpanLine::setElides(bool elides) {
    elides_ = elides;
    // A line that may be cut can shrink because its minimum width is 0; a fixed one has its full
    // width as hint and minimum.
    setSizePolicy(elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QString SpanLine::text() const {
    QString whole;
    for (const TextSpan &span : spans_)
        whole += span.text;
    return whole;
}

template <typename Draw>
void SpanLine::layOut(qreal room, Draw draw) const {
    qreal x = 0;
    for (const TextSpan &span : spans_) {
        const TabularText text(span.style);
        const qreal width = text.width(span.text);
        // Half a pixel over still counts as fitting, so fractional widths do not cut a line that
        // has its room.
        if (x + width <= room + 0.5) {
            draw(span, span.text, x);
            x += width;
            continue;
        }
        // The first span that does not fit ends the line. With 100 pixels and spans of 60, 70 and
        // 20, the second is elided to 40 and the third is dropped, though it is short.
        const QString cut = text.elided(span.text, room - x);
        if (!cut.isEmpty())
            draw(span, cut, x);
        return;
    }
}

QString SpanLine::shownText() const {
    QString shown;
    layOut(width(), [&shown](const TextSpan &, const QString &text, qreal) { shown += text; });
    return shown;
}

qreal SpanLine::naturalWidth() const {
    qreal width = 0;
    for (const TextSpan &span : spans_)
        width += TabularText(span.style).width(span.text);
    return width;
}

int SpanLine::lineHeight() const {
    qreal height = 0;
    for (const TextSpan &span : spans_)
        height = std::max(height, QFontMetricsF(span.style.font).height());
    if (spans_.empty())
        height = QFontMetricsF(font()).height();
    return int(std::ceil(height));
}

QSize SpanLine::sizeHint() const { return {int(std::ceil(naturalWidth())), lineHeight()}; }

QSize SpanLine::minimumSizeHint() const {
    if (!elides_)
        return sizeHint();
    return {0, lineHeight()};
}

void SpanLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    qreal ascent = 0;
    qreal descent = 0;
    for (const TextSpan &span : spans_) {
        const QFontMetricsF metrics(span.style.font);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    // One baseline serves the whole line, taken from the largest ascent and descent, so spans of
    // different sizes stand on it together.
    const qreal baseline = std::round((height() - ascent - descent) / 2 + ascent);
    layOut(width(), [&](const TextSpan &span, const QString &text, qreal x) {
        TabularText(span.style).draw(painter, QPointF(x, baseline), text);
    });
}

SpanLine *figuresLine(std::vector<TextSpan> spans) {
    auto *line = new SpanLine(std::move(spans));
    line->setElides(false);
    return line;
}

}  // namespace pelto
