#include "shared/widgets/balanced_text.h"

#include "shared/theme/app_theme.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace pelto {

namespace {

QList<QTextLine> layOut(QTextLayout &layout, qreal width) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<QTextLine> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << line;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

BalancedText::BalancedText(const QString &text, const QFont &font, const QColor &color, qreal lineHeight,
                           QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(color), lineHeight_(lineHeight) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void BalancedText::setText(const QString &text) {
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void BalancedText::setColor(const QColor &color) {
    color_ = color;
    update();
}

void BalancedText::setLeading(bool leading) {
    leading_ = leading;
    update();
}

int BalancedText::lineCount(const QString &paragraph, const QFont &font, qreal width) {
    QTextLayout layout(paragraph, font);
    return int(layOut(layout, width).size());
}

qreal BalancedText::balancedWidth(const QString &paragraph, const QFont &font, qreal available) {
    if (available < 0)
        return available;
    const int n = lineCount(paragraph, font, available);
    if (n < 2)
        return available;
    qreal low = available / n, high = available;
    while (high - low > 1) {
        const qreal middle = (low + high) / 2;
        if (lineCount(paragraph, font, middle) > n)
            low = middle;
        else
            high = middle;
    }
    return std::ceil(high);
}

qreal BalancedText::lineAdvance() const {
    const QFontMetricsF metrics(font_);
    return lineHeight_ > 0 ? std::max(metrics.height(), font_.pixelSize() * lineHeight_) : metrics.height();
}

int BalancedText::heightForWidth(int width) const {
    int lines = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
        const qreal w = balancedWidth(paragraph, font_, width);
        lines += std::max(1, lineCount(paragraph, font_, w));
    }
    return int(std::ceil(lines * lineAdvance()));
}

QSize BalancedText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    qreal widest = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const int w = int(std::ceil(widest)) + 1;
    return {w, heightForWidth(w)};
}

QSize BalancedText::minimumSizeHint() const { return {40, int(std::ceil(lineAdvance()))}; }

void BalancedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(color_.isValid() ? color_ : AppTheme::current().scheme().onSurface);
    p.setFont(font_);
    const QFontMetricsF metrics(font_);
    const qreal advance = lineAdvance();
    const qreal lead = (advance - metrics.height()) / 2;
    qreal y = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
        const qreal box = balancedWidth(paragraph, font_, width());
        QTextLayout layout(paragraph, font_);
        const QList<QTextLine> lines = layOut(layout, box);
        const qreal left = leading_ ? 0 : (width() - box) / 2;
        if (lines.isEmpty())
            y += advance;
        for (const QTextLine &line : lines) {
            const qreal x = left + (leading_ ? 0 : (box - line.naturalTextWidth()) / 2) - line.x();
            line.draw(&p, QPointF(x, y + lead - line.y()));
            y += advance;
        }
    }
}

}  // namespace pelto
