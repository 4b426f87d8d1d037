/*
 * Measures and paints text whose wrapped lines come out about equally long. Each paragraph between
 * newlines takes the same path: choose a break level, glue the text, find the narrowest width that
 * keeps the line count, and wrap at that width. The static functions do this for a single
 * paragraph without a widget, while heightForWidth and paintEvent run it over the widget's whole
 * text. Those two must stay in step, or the painted lines would not fill the height that was
 * reserved.
 */
#include "shared/widgets/balanced_text.h"

#include "shared/theme/app_theme.h"
#include "shared/widgets/cjk_line_breaks.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace pelto {

namespace {

using Level = CjkLineBreaks::Level;

struct Wrap {
    int lines = 0;
    bool overflows = false;  // a line wider than the width: a break the level would not allow
};

// A QTextLine refers to the layout that made it, so a caller collecting lines in `out` must pass
// its own `layout` and keep it alive while using them; the local one dies on return. A passed
// layout keeps its own font and `font` goes unused, so the caller sets the font first.
Wrap wrap(const QString &text, const QFont &font, qreal width, QList<QTextLine> *out = nullptr,
          QTextLayout *layout = nullptr) {
    QTextLayout local(text, font);
    QTextLayout &target = layout ? *layout : local;
    if (layout)
        target.setText(text);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    target.setTextOption(option);
    Wrap result;
    target.beginLayout();
    for (QTextLine line = target.createLine(); line.isValid(); line = target.createLine()) {
        line.setLineWidth(width);
        ++result.lines;
        // Word wrap leaves a piece without a break opportunity wider than the line, which shows up
        // here. The 0.01 absorbs rounding in the measured width.
        result.overflows = result.overflows || line.naturalTextWidth() > width + 0.01;
        if (out)
            *out << line;
    }
    target.endLayout();
    return result;
}

// The coarsest level whose breaks let the paragraph fit `width`: Chinese text breaks at
// punctuation where it can, between words where it must, and anywhere only when a word is wider
// than the line.
Level levelFor(const QString &paragraph, const QFont &font, qreal width) {
    if (!CjkLineBreaks::hasIdeographs(paragraph))
        return Level::character;
    // Coarsest first: the first level at which no line sticks out wins, and character is the
    // fallback that is not measured.
    for (Level level : {Level::phrase, Level::word})
        if (!wrap(CjkLineBreaks::glued(paragraph, level), font, width).overflows)
            return level;
    return Level::character;
}

}  // namespace

QString BalancedText::wrappable(const QString &paragraph, const QFont &font, qreal width) {
    return CjkLineBreaks::glued(paragraph, levelFor(paragraph, font, width));
}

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
    // New text can take another number of lines, so the parent layout has to ask for the height
    // again. A new colour or alignment needs only a repaint.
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
    return wrap(CjkLineBreaks::glued(paragraph, levelFor(paragraph, font, width)), font, width).lines;
}

qreal BalancedText::balancedWidth(const QString &paragraph, const QFont &font, qreal available) {
    if (available < 0)
        return available;
    // The breaks chosen at the full width stay for every narrower try, so balancing never trades a
    // break at a punctuation mark for one inside a word.
    const Level level = levelFor(paragraph, font, available);
    const QString text = CjkLineBreaks::glued(paragraph, level);
    // The line count at full width is the budget that narrower widths must not exceed.
    const int n = wrap(text, font, available).lines;
    if (n < 2)
        return available;
    // At the phrase and word levels a line that sticks out also rules a width out. A later
    // levelFor call at the returned width therefore settles on the same level as here.
    auto tooMany = [&](qreal width) {
        const Wrap w = wrap(text, font, width);
        return w.lines > n || (level != Level::character && w.overflows);
    };
    // Text that needs more than `available` on one line cannot fit n lines narrower than available
    // / n, so the search starts there. `high` is always a width known to work. With 400 available
    // and two lines it halves the range 200 to 400: if 300 still gives two lines, 250 is tried
    // next, until the gap is at most 1.
    qreal low = available / n, high = available;
    while (high - low > 1) {
        const qreal middle = (low + high) / 2;
        if (tooMany(middle))
            low = middle;
        else
            high = middle;
    }
    // Rounding up stays on the side that was found to work.
    return std::ceil(high);
}

QStringList BalancedText::lines(const QString &paragraph, const QFont &font, qreal available) {
    const qreal box = balancedWidth(paragraph, font, available);
    const QString text = CjkLineBreaks::glued(paragraph, levelFor(paragraph, font, box));
    QTextLayout layout;
    layout.setFont(font);
    QList<QTextLine> drawn;
    wrap(text, font, box, &drawn, &layout);
    QStringList result;
    // Line positions count the inserted joiners, so they index the glued `text`, not `paragraph`.
    // The joiners and the spaces at the ends are then dropped.
    for (const QTextLine &line : drawn)
        result << text.mid(line.textStart(), line.textLength()).remove(CjkLineBreaks::kWordJoiner).trimmed();
    return result;
}

qreal BalancedText::lineAdvance() const {
    const QFontMetricsF metrics(font_);
    // A positive line height is a multiple of the pixel size but never squeezes lines below the
    // font's own height: 14 pixels at 1.45 give 20.3 if the font is not taller. A font sized in
    // points reports a pixel size of -1, so its own height wins.
    return lineHeight_ > 0 ? std::max(metrics.height(), font_.pixelSize() * lineHeight_) : metrics.height();
}

int BalancedText::heightForWidth(int width) const {
    int lines = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
        const qreal w = balancedWidth(paragraph, font_, width);
        // Every paragraph takes at least one row, so an empty line in the text keeps its height,
        // as it does in paintEvent.
        lines += std::max(1, lineCount(paragraph, font_, w));
    }
    // Rounded once for the whole text, because painting advances by the unrounded height: three
    // lines of 20.3 need 61.
    return int(std::ceil(lines * lineAdvance()));
}

QSize BalancedText::sizeHint() const {
    const QFontMetricsF metrics(font_);
    qreal widest = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // The preferred width holds the longest paragraph unwrapped; the spare pixel keeps rounding
    // from wrapping it.
    const int w = int(std::ceil(widest)) + 1;
    return {w, heightForWidth(w)};
}

QSize BalancedText::minimumSizeHint() const { return {40, int(std::ceil(lineAdvance()))}; }

void BalancedText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Without a colour of its own the text takes the theme's at each paint.
    p.setPen(color_.isValid() ? color_ : AppTheme::current().scheme().onSurface);
    p.setFont(font_);
    const QFontMetricsF metrics(font_);
    const qreal advance = lineAdvance();
    // Extra line height is split evenly above and below the glyphs.
    const qreal lead = (advance - metrics.height()) / 2;
    qreal y = 0;
    for (const QString &paragraph : text_.split(QLatin1Char('\n'))) {
        const qreal box = balancedWidth(paragraph, font_, width());
        QTextLayout layout;
        layout.setFont(font_);
        QList<QTextLine> lines;
        wrap(CjkLineBreaks::glued(paragraph, levelFor(paragraph, font_, box)), font_, box, &lines, &layout);
        const qreal left = leading_ ? 0 : (width() - box) / 2;
        if (lines.isEmpty())
            y += advance;
        for (const QTextLine &line : lines) {
            // Centring happens twice, the box in the widget and the line in the box: a 280 line in
            // a 300 box in a 400 widget starts at 50 + 10 = 60. QTextLine::draw adds the line's
            // own position to the point, so that is subtracted here and below.
            const qreal x = left + (leading_ ? 0 : (box - line.naturalTextWidth()) / 2) - line.x();
            line.draw(&p, QPointF(x, y + lead - line.y()));
            y += advance;
        }
    }
}

}  // namespace pelto
