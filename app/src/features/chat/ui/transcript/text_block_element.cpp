/*
 * Splits text at line feeds into paragraphs, shapes each with QTextLayout, and paints, selects and
 * hit-tests them. setText and a new width mark paragraphs as unmeasured; heightForWidth then lays
 * those out and stacks them, and paint and caretAt rely on the resulting tops. A paragraph's
 * height has three meanings: -1 is unmeasured, 0 is hidden by the line limit, and a positive value
 * is measured, even if the layout itself was dropped. ensureLaidOut makes a dropped layout again
 * on demand. The selection is a pair of carets that refer to paragraph indexes, so changed text
 * resets it.
 */
#include "features/chat/ui/transcript/text_block_element.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>
#include <algorithm>

#include "shared/theme/app_theme.h"
#include "shared/widgets/text_range_boxes.h"

namespace pelto {

TextBlockElement::TextBlockElement(TextBlockStyle style, const QString &text) : style_(std::move(style)) {
    setText(text);
}

void TextBlockElement::setText(const QString &text) {
    // The second test lets the constructor through with an empty text, which equals the initial
    // one but still needs its single empty paragraph.
    if (text == text_ && !paragraphs_.empty())
        return;
    // Only the paragraphs from the first changed character on are split again; a streamed token
    // touches the last one, whatever the length of the text before it.
    const auto mismatch = std::mismatch(text_.cbegin(), text_.cend(), text.cbegin(), text.cend());
    const qsizetype same = mismatch.first - text_.cbegin();
    std::size_t keep = 0;
    qsizetype start = 0;
    while (keep < paragraphs_.size()) {
        // When "one\ntwo" grows to "one\ntwo!", 7 characters match. The first paragraph ends at 3
        // and stays; the second ends at 7, which is not before the change, so splitting starts
        // again at 4.
        const qsizetype end = start + paragraphs_[keep].text.size();
        // A paragraph stays when it and its line feed lie wholly before the change.
        if (end >= same)
            break;
        start = end + 1;
        ++keep;
    }
    text_ = text;
    std::vector<Paragraph> tail;
    // Runs at least once, and a text that ends in a line feed gets a last, empty paragraph.
    for (qsizetype from = start;;) {
        const qsizetype feed = text.indexOf(u'\n', from);
        Paragraph paragraph;
        paragraph.text = text.mid(from, feed < 0 ? -1 : feed - from);
        tail.push_back(std::move(paragraph));
        if (feed < 0)
            break;
        from = feed + 1;
    }
    const std::size_t count = keep + tail.size();
    const std::size_t old = paragraphs_.size();
    // Grows before it shrinks, so old paragraphs can be compared in place with the new ones; the
    // surplus is cut off after the loop. One with the same index and text keeps its measured
    // layout.
    paragraphs_.resize(std::max(old, count));
    for (std::size_t i = 0; i < tail.size(); ++i) {
        Paragraph &paragraph = paragraphs_[keep + i];
        if (keep + i < old && paragraph.text == tail[i].text && paragraph.height >= 0)
            continue;
        paragraph.text = std::move(tail[i].text);
        paragraph.layout.reset();
        paragraph.height = -1;
    }
    paragraphs_.resize(count);
    // Under a line limit, the lines a paragraph may use depend on those before it, so the kept
    // ones have to be measured again as well.
    if (style_.maxLines > 0)
        for (Paragraph &paragraph : paragraphs_)
            paragraph.height = -1;
    anchor_ = caret_ = {};
    requestLayout();
}

void TextBlockElement::setColor(const QColor &color) {
    style_.color = color;
    requestRepaint();
}

void TextBlockElement::setBrush(const QBrush &brush) {
    // Set while painting (a moving shimmer), so it asks for no repaint of its own.
    brush_ = brush;
}

qreal TextBlockElement::lineStep() const {
    const QFontMetricsF metrics(style_.font);
    if (style_.lineHeight <= 0)
        return metrics.lineSpacing();
    // The multiple applies to the resolved pixel size, which QFontInfo gives also for a font set
    // in points. A size of 14 at 1.55 makes a step of 21.7, unless the font itself is taller.
    return std::max(metrics.height(), QFontInfo(style_.font).pixelSize() * style_.lineHeight);
}

int TextBlockElement::lineCount() const {
    int lines = 0;
    for (const Paragraph &paragraph : paragraphs_)
        lines += paragraph.lines;
    return lines;
}

// Rounds the sum, not each line: 3 lines of 21.7 are 65.1 and take 66.
int TextBlockElement::heightOfLines(int lines) const { return int(std::ceil(lines * lineStep())); }

// Shapes one paragraph at the current width; a linesLeft of 0 or less means no limit. The layout's
// lines are placed from the paragraph's own top, so moving the paragraph later needs no new
// layout.
void TextBlockElement::layOut(Paragraph &paragraph, int linesLeft) {
    auto layout = std::make_unique<QTextLayout>(paragraph.text, style_.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const qreal step = lineStep();
    // Half of the extra line height goes above the glyphs: a step of 21.7 over a font height of 17
    // puts 2.35 there.
    const qreal leading = (step - QFontMetricsF(style_.font).height()) / 2;
    layout->beginLayout();
    int lines = 0;
    qreal y = 0;
    while (linesLeft <= 0 || lines < linesLeft) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width_));
        line.setPosition(QPointF(0, y + leading));
        y += step;
        ++lines;
    }
    layout->endLayout();
    ++layoutsMade_;
    const QTextLine last = lines > 0 ? layout->lineAt(lines - 1) : QTextLine();
    // Text left over after the last line means that the limit, not the end of the text, stopped
    // the loop.
    paragraph.cut = last.isValid() && last.textStart() + last.textLength() < paragraph.text.size();
    // At least one line counts, so a laid out paragraph has a positive height and cannot be taken
    // for a hidden one.
    paragraph.lines = std::max(lines, 1);
    paragraph.height = paragraph.lines * step;
    paragraph.layout = std::move(layout);
}

void TextBlockElement::ensureLaidOut(Paragraph &paragraph) {
    // Under a limit the earlier number of lines is used again, so the remade layout is cut at the
    // same place and the stored height and tops still hold.
    if (!paragraph.layout && paragraph.height > 0)
        layOut(paragraph, style_.maxLines > 0 ? paragraph.lines : 0);
}

// Hands the line limit down from the top. With a limit of 3 and paragraphs of 2, 4 and 1 lines,
// the first takes 2, the second is cut to 1 and the third is hidden at height 0. Measured
// paragraphs are not laid out again here, only moved.
void TextBlockElement::placeParagraphs() {
    qreal top = 0;
    int linesLeft = style_.maxLines;
    elided_ = false;
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        Paragraph &paragraph = paragraphs_[i];
        if (style_.maxLines > 0 && linesLeft <= 0) {
            paragraph.layout.reset();
            paragraph.height = 0;
            paragraph.lines = 0;
            elided_ = true;
            continue;
        }
        if (paragraph.height < 0)
            layOut(paragraph, linesLeft);
        paragraph.top = top;
        top += paragraph.height;
        if (style_.maxLines > 0) {
            linesLeft -= paragraph.lines;
            elided_ |= paragraph.cut;
        }
    }
    height_ = int(std::ceil(top));
}

int TextBlockElement::heightForWidth(int width) {
    if (width != width_) {
        width_ = width;
        for (Paragraph &paragraph : paragraphs_) {
            paragraph.layout.reset();
            paragraph.height = -1;
        }
    }
    // Needed at an unchanged width too, since setText may have left paragraphs unmeasured.
    placeParagraphs();
    return height_;
}

void TextBlockElement::paint(QPainter &painter, const QRect &clip) {
    const auto [from, to] = selection();
    const QColor selectionColor = AppTheme::current().interaction().selection;
    painter.setPen(brush_.style() == Qt::NoBrush ? QPen(style_.color) : QPen(brush_, 1));
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        Paragraph &paragraph = paragraphs_[i];
        if (paragraph.height <= 0 || paragraph.top > clip.bottom() || paragraph.top + paragraph.height < clip.top())
            continue;
        ensureLaidOut(paragraph);
        QList<QTextLayout::FormatRange> formats;
        // Carets compare by paragraph, then position. For a selection from position 3 of paragraph
        // 0 to position 1 of paragraph 2, paragraph 0 is marked from 3 on, paragraph 1 whole and
        // paragraph 2 for one character.
        if (from != to && Caret{int(i), 0} <= to && from <= Caret{int(i), int(paragraph.text.size())}) {
            const int start = from.paragraph == int(i) ? from.position : 0;
            const int end = to.paragraph == int(i) ? to.position : int(paragraph.text.size());
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setBackground(selectionColor);
            formats.append(range);
        }
        const bool lastShown = elided_ && (i + 1 == paragraphs_.size() || paragraphs_[i + 1].height == 0);
        const int lineCount = paragraph.layout->lineCount();
        if (!lastShown) {
            paragraph.layout->draw(&painter, QPointF(0, paragraph.top), formats);
            continue;
        }
        // The last shown line carries the ellipsis; the lines above it draw as laid out.
        for (int l = 0; l + 1 < lineCount; ++l)
            paragraph.layout->lineAt(l).draw(&painter, QPointF(0, paragraph.top));
        const QTextLine line = paragraph.layout->lineAt(lineCount - 1);
        // Takes the text up to the paragraph's end, not just the line's, so that eliding has
        // something to cut.
        const QString rest = paragraph.text.mid(line.textStart());
        const QFontMetricsF metrics(style_.font);
        QString shown = metrics.elidedText(rest, Qt::ElideRight, width_);
        // If the rest fits, only later paragraphs were hidden and no ellipsis was added. One is
        // appended here, and the result is elided again in case it is now too wide.
        if (shown == rest)
            shown = metrics.elidedText(rest + QStringLiteral(" …"), Qt::ElideRight, width_);
        // The layouts carry their own font, but drawText uses the painter's, and it draws from the
        // baseline, hence the ascent.
        painter.setFont(style_.font);
        painter.drawText(QPointF(0, paragraph.top + line.y() + line.ascent()), shown);
    }
}

void TextBlockElement::unloadHeavyPart() {
    for (Paragraph &paragraph : paragraphs_)
        paragraph.layout.reset();
}

// Finds the nearest caret: a point above the text counts as its top, and one below the last shown
// paragraph falls to that paragraph's last line. May lay out an unloaded paragraph, so it is not
// const.
TextBlockElement::Caret TextBlockElement::caretAt(QPoint point) {
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        Paragraph &paragraph = paragraphs_[i];
        if (paragraph.height <= 0)
            continue;
        const bool lastShown = i + 1 == paragraphs_.size() || paragraphs_[i + 1].height <= 0;
        if (point.y() >= paragraph.top + paragraph.height && !lastShown)
            continue;
        ensureLaidOut(paragraph);
        const qreal y = std::max<qreal>(0, point.y() - paragraph.top);
        for (int l = 0; l < paragraph.layout->lineCount(); ++l) {
            const QTextLine line = paragraph.layout->lineAt(l);
            if (y < line.y() + line.height() || l + 1 == paragraph.layout->lineCount())
                return {int(i), line.xToCursor(point.x())};
        }
    }
    return {};
}

std::pair<TextBlockElement::Caret, TextBlockElement::Caret> TextBlockElement::selection() const {
    // A drag upwards or to the left puts the caret before the anchor; callers get the two in text
    // order.
    return anchor_ <= caret_ ? std::pair(anchor_, caret_) : std::pair(caret_, anchor_);
}

bool TextBlockElement::mousePress(QMouseEvent &event, QPoint point) {
    if (!style_.selectable || event.button() != Qt::LeftButton)
        return false;
    // Both carets meet at the press, which drops the old selection; mouseMove then moves only
    // caret_.
    anchor_ = caret_ = caretAt(point);
    selecting_ = true;
    requestRepaint();
    return true;
}

bool TextBlockElement::mouseMove(QMouseEvent &, QPoint point) {
    if (!selecting_)
        return false;
    caret_ = caretAt(point);
    requestRepaint();
    return true;
}

bool TextBlockElement::mouseRelease(QMouseEvent &, QPoint) {
    const bool was = selecting_;
    selecting_ = false;
    return was;
}

bool TextBlockElement::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    if (!style_.selectable || event.button() != Qt::LeftButton)
        return false;
    // A double click takes the whole paragraph, the unit a reader most often copies.
    const Caret at = caretAt(point);
    anchor_ = {at.paragraph, 0};
    caret_ = {at.paragraph, int(paragraphs_.empty() ? 0 : paragraphs_[std::size_t(at.paragraph)].text.size())};
    requestRepaint();
    return true;
}

std::optional<Qt::CursorShape> TextBlockElement::cursorAt(QPoint) const {
    return style_.selectable ? std::optional(Qt::IBeamCursor) : std::nullopt;
}

std::optional<TextAtPoint> TextBlockElement::textAt(QPoint point) {
    if (paragraphs_.empty() || width_ < 0)
        return std::nullopt;
    // The nearest character; whoever asks checks that the point lies over the characters it reads.
    const Caret at = caretAt(point);
    Paragraph &paragraph = paragraphs_[std::size_t(at.paragraph)];
    // caretAt lays out the paragraph it lands on, but its fallback for text without a shown
    // paragraph does not.
    if (!paragraph.layout)
        return std::nullopt;
    const QTextLayout *layout = paragraph.layout.get();
    const qreal top = paragraph.top;
    // The function holds a bare pointer to a layout the paragraph owns, so it has to be used
    // before a new text, a new width or unloading drops that layout.
    return TextAtPoint{paragraph.text, at.position, [layout, top](qsizetype start, qsizetype end) {
                           return textRangeBoxes(*layout, start, end, QPointF(0, top));
                       }};
}

QString TextBlockElement::selectedText() const {
    const auto [from, to] = selection();
    if (from == to)
        return {};
    QStringList parts;
    // Reads the paragraphs' text rather than their layouts, so unloaded and hidden paragraphs are
    // copied too.
    for (int i = from.paragraph; i <= to.paragraph && i < int(paragraphs_.size()); ++i) {
        const QString &text = paragraphs_[std::size_t(i)].text;
        const int start = i == from.paragraph ? from.position : 0;
        const int end = i == to.paragraph ? to.position : int(text.size());
        parts.append(text.mid(start, end - start));
    }
    return parts.join(u'\n');
}

void TextBlockElement::selectAll() {
    anchor_ = {};
    caret_ = {int(paragraphs_.size()) - 1, paragraphs_.empty() ? 0 : int(paragraphs_.back().text.size())};
    requestRepaint();
}

void TextBlockElement::clearSelection() {
    if (anchor_ == caret_)
        return;
    anchor_ = caret_ = {};
    requestRepaint();
}

}  // namespace pelto
