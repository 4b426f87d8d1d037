/*
 * Lays out, paints and handles the mouse for one file's diff, as a single column or as old and new
 * side by side. heightForWidth() comes first: it measures the font, chooses the layout and sets
 * the sizes that painting and hit testing share. Mouse points become a row and an offset in that
 * row's full text, and the selection is kept in those terms, apart from any layout. shownOn() is
 * the one place that decides what a side shows of a row, so drawing, selecting and copying agree.
 */
#include "features/git/diff_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

#include "features/git/diff_colors.h"
#include "l10n/app_localizations.h"
#include "shared/theme/app_theme.h"
#include "shared/theme/monospace_font.h"

namespace pelto {

namespace {

constexpr int kDiffFrameRadius = 8;
constexpr int kDiffCellPad = 12;
constexpr int kDiffTextGap = 12;
constexpr int kDiffTextEndPad = 8;
constexpr int kDiffNotePad = 8;

QColor diffTint(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// Context lines get an invalid colour, which paintRow() takes as no fill.
QColor diffRowBackground(const QString &text) {
    const ThemeData &theme = AppTheme::current();
    const DiffColors colors = diffColors(theme.scheme());
    if (text.startsWith(u'+'))
        return diffTint(colors.added, 0.12);
    if (text.startsWith(u'-'))
        return diffTint(colors.removed, 0.12);
    if (text.startsWith(u"@@"))
        return diffTint(theme.scheme().tertiary, 0.08);
    return {};
}

// Used both for drawing and for finding the character under the pointer. The tab stops have to
// match in both, or clicks after a tab would land on the wrong character.
QTextOption rowTextOption(qreal charWidth) {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(8 * charWidth);
    return option;
}

// The test for missing numbers matters: an "@@" line that did not parse is numbered as context and
// must show on both sides.
bool isHunkHeader(const DiffRow &row) { return row.text.startsWith(u"@@") && !row.oldNumber && !row.newNumber; }

// pixelSize() is -1 for a font set in points, and measure() derives the row height from it, so a
// fixed size steps in.
QFont diffCodeFont() {
    const QFont small = AppTheme::current().text(TextRole::bodySmall).font;
    return monospaceFont(small.pixelSize() > 0 ? small.pixelSize() : 12);
}

}  // namespace

DiffView::DiffView(const QString &diff, DiffLayout layout) : diff_(diff), layout_(layout), parsed_(parseDiff(diff)) {}

void DiffView::setDiff(const QString &diff) {
    if (diff == diff_)
        return;
    diff_ = diff;
    parsed_ = parseDiff(diff);
    // The pairs and both selection ends hold indexes into the old rows, so they cannot outlive
    // them.
    pairs_.clear();
    paired_ = false;
    anchor_.reset();
    focus_.reset();
    selecting_ = false;
    // Nothing scrolls until the new lines are measured.
    for (PaintedScroller &scroll : scroll_)
        scroll.setExtents(0, 0);
    // No real width equals -1, so the next heightForWidth() call measures anew instead of
    // returning the stored height.
    width_ = -1;
    requestLayout();
}

void DiffView::setLayout(DiffLayout layout) {
    if (layout == layout_)
        return;
    // The selection and the pairs stay: both refer to rows, which a change of layout leaves alone.
    layout_ = layout;
    // The other layout is another table: the unified column's offset means nothing to either side.
    for (PaintedScroller &scroll : scroll_)
        scroll.setExtents(0, 0);
    width_ = -1;
    requestLayout();
}

QString DiffView::noteText() const {
    return parsed_.hiddenLines() > 0 ? AppLocalizations::current().diffMoreLines(parsed_.hiddenLines()) : QString();
}

QString DiffView::emptyText() const {
    if (parsed_.hasBody)
        return {};
    const AppLocalizations &texts = AppLocalizations::current();
    return parsed_.binary ? texts.diffBinaryNotShown() : texts.diffNothingToShow();
}

void DiffView::measure() {
    code_ = diffCodeFont();
    const QFontMetricsF metrics(code_);
    // Averaged over ten digits. With a width of 7.2, a 12 pixel font and three-digit line numbers,
    // rows are 18 high and the gutter is 22 + 12 = 34 wide.
    charWidth_ = metrics.horizontalAdvance(QStringLiteral("0000000000")) / 10;
    rowHeight_ = qRound(code_.pixelSize() * 1.5);
    gutter_ = qRound(gutterDigits(parsed_.rows) * charWidth_) + kDiffCellPad;
}

// Counts lines of the current layout, not rows of the diff: side by side, a removal and its
// addition share one. Use rowOfLine() to get from such a line to a row.
int DiffView::lineCount() const { return int(sideBySide_ ? pairs_.size() : parsed_.rows.size()); }

int DiffView::bodyHeight() const {
    if (!parsed_.hasBody)
        return rowHeight_ + 2 * kDiffNotePad;
    int height = lineCount() * rowHeight_;
    if (parsed_.hiddenLines() > 0)
        height += QFontMetrics(AppTheme::current().text(TextRole::labelSmall).font).height() + 2 * kDiffNotePad;
    return height;
}

// Measured from the column's left edge before scrolling. One column carries both number cells, a
// side only its own: with a gutter of 34 the text starts at 80 or at 46.
int DiffView::textStart() const { return (sideBySide_ ? 1 : 2) * gutter_ + kDiffTextGap; }

QRect DiffView::columnRect(Side side) const {
    const int height = lineCount() * rowHeight_;
    if (!sideBySide_)
        return QRect(1, kTop, std::max(0, width_ - 2), height);
    // One pixel is left for the frame at each edge and one for the divider. For a width_ of 801
    // the halves are 399 each, the old one from x = 1, the divider at 400 and the new one from
    // 401.
    const int half = (width_ - 2) / 2;
    return side == Side::old ? QRect(1, kTop, half, height) : QRect(1 + half + 1, kTop, width_ - 2 - half - 1, height);
}

QRectF DiffView::scrollTrack(Side side) const {
    const QRect column = columnRect(side);
    // Keeps the track at the lower edge of what is shown while the column runs on below it. The
    // std::min keeps the lower bound from passing the upper one in a very short column, which
    // std::clamp does not allow.
    const int bottom = std::clamp(shownBottom_ - 1, std::min(column.top() + 5, column.bottom()), column.bottom());
    return QRectF(column.left() + 2, bottom - 5, std::max(0, column.width() - 4), 4);
}

void DiffView::placeColumns() {
    // A column is as wide as its numbers, its widest line and their spaces, or the room it has.
    contentWidth_ = textStart() + int(std::ceil((parsed_.widest + 1) * charWidth_)) + kDiffTextEndPad;
    // Both sides get the same content width. It is never below the visible width, so a column that
    // fits has nothing to scroll. With 80 columns of 7.2 and a text start of 80, the content is 80
    // + 584 + 8 = 672 wide.
    for (const Side side : {Side::old, Side::fresh}) {
        const int shown = columnRect(side).width();
        scroll_[index(side)].setExtents(shown, std::max(shown, contentWidth_));
    }
}

// The result is stored for the last width, so whatever changes the lines or the layout must set
// width_ to -1 first. The order matters: the font measures and the pairs have to be ready before
// the columns and the height are worked out from them.
int DiffView::heightForWidth(int width) {
    if (width == width_)
        return height_;
    width_ = width;
    measure();
    sideBySide_ = layout_ == DiffLayout::split && width >= kSideBySideWidth && parsed_.hasBody;
    // Paired only once the split layout is really used, then kept until the diff changes.
    if (sideBySide_ && !paired_) {
        pairs_ = splitDiffRows(parsed_.rows);
        paired_ = true;
    }
    placeColumns();
    // One pixel for the frame at the top and one at the bottom.
    height_ = bodyHeight() + 2;
    return height_;
}

DiffView::Shown DiffView::shownOn(const DiffRow &row, Side side) const {
    if (!sideBySide_)
        return {row.text, 0, true};
    const bool old = side == Side::old;
    // A hunk's header reads on the old side only; the marker of a missing line break on both.
    if (isHunkHeader(row))
        return {old ? row.text : QString(), 0, true};
    if (row.text.startsWith(u'\\'))
        return {row.text, 0, true};
    // A removed row is absent from the new side and an added one from the old side. The first
    // character is dropped from the text, and `skipped` records it so that offsets can be turned
    // back into those of the full line.
    const bool present = old ? !row.text.startsWith(u'+') : !row.text.startsWith(u'-');
    return {row.text.mid(1), 1, present};
}

// Gives -1 both for a line out of range and for a filler, the place where a side has nothing
// beside the other's line.
int DiffView::rowOfLine(int line, Side side) const {
    if (line < 0 || line >= lineCount())
        return -1;
    if (!sideBySide_)
        return line;
    const DiffPair &pair = pairs_[std::size_t(line)];
    return side == Side::old ? pair.left : pair.right;
}

// The divider's pixel falls to the old side; in the single column everything does.
DiffView::Side DiffView::sideAt(QPoint point) const {
    return sideBySide_ && point.x() >= columnRect(Side::fresh).left() ? Side::fresh : Side::old;
}

int DiffView::offsetInText(const QString &text, qreal x) const {
    if (text.isEmpty() || x <= 0)
        return 0;
    QTextLayout layout(text, code_);
    layout.setTextOption(rowTextOption(charWidth_));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? std::clamp(line.xToCursor(x), 0, int(text.size())) : 0;
}

std::optional<DiffView::TextPoint> DiffView::pointAt(QPoint point, Side side) const {
    const int count = lineCount();
    if (!parsed_.hasBody || count == 0)
        return std::nullopt;
    const int line = (point.y() - kTop) / rowHeight_ - (point.y() < kTop ? 1 : 0);
    // Above the table: the first line's start; below it: the last line's end.
    const bool before = line < 0;
    const bool after = line >= count;
    int at = std::clamp(line, 0, count - 1);
    int row = rowOfLine(at, side);
    bool atStart = before;
    bool atEnd = after;
    // A filler stands for the side's next line, or the end of the one before when none follows.
    if (row < 0) {
        for (int next = at + 1; next < count && row < 0; ++next)
            row = rowOfLine(next, side);
        // Found ahead, the row is entered at its start; found behind, at its end. This replaces
        // what was set for a point above or below the table.
        atStart = row >= 0;
        for (int previous = at - 1; previous >= 0 && row < 0; --previous)
            row = rowOfLine(previous, side);
        atEnd = !atStart;
        if (row < 0)
            return std::nullopt;
    }
    const DiffRow &shown = parsed_.rows[std::size_t(row)];
    const Shown text = shownOn(shown, side);
    int offset = 0;
    // Across the line, the column's left edge, the scroll offset and the number cells are taken
    // out, so x counts from the first character.
    if (atEnd)
        offset = int(text.text.size());
    else if (!atStart)
        offset = offsetInText(text.text, point.x() - columnRect(side).left() + scroller(side).offset() - textStart());
    // The offset is stored for the full line, its first character included, and so stays valid
    // when the layout changes.
    return TextPoint{row, text.skipped + offset};
}

// Gives a half-open range in the text the side shows. Side by side, only the side where the
// selection began has one. For "+abcd" with ends at 2 and 4 and one character skipped, the range
// is 1 to 3, "bc".
std::optional<std::pair<int, int>> DiffView::selectedIn(const DiffRow &row, Side side) const {
    if (!anchor_ || !focus_ || *anchor_ == *focus_ || (sideBySide_ && side != selectionSide_))
        return std::nullopt;
    const TextPoint start = std::min(*anchor_, *focus_);
    const TextPoint end = std::max(*anchor_, *focus_);
    if (row.index < start.row || row.index > end.row)
        return std::nullopt;
    const Shown shown = shownOn(row, side);
    if (!shown.present)
        return std::nullopt;
    const int length = int(shown.text.size());
    // The ends may lie in the skipped first character, which would give -1; the clamp brings them
    // back into the text.
    const int from = row.index == start.row ? std::clamp(start.offset - shown.skipped, 0, length) : 0;
    const int to = row.index == end.row ? std::clamp(end.offset - shown.skipped, 0, length) : length;
    return std::pair(from, std::max(from, to));
}

// Walks the rows, not the visible lines, so side by side the other side's lines are left out by
// selectedIn(). Text from the single column keeps its "+" and "-", text from a side does not.
QString DiffView::selectedText() const {
    if (!anchor_ || !focus_ || *anchor_ == *focus_)
        return {};
    const Side side = sideBySide_ ? selectionSide_ : Side::old;
    const qsizetype first = std::min(anchor_->row, focus_->row);
    const qsizetype last = std::max(anchor_->row, focus_->row);
    QStringList lines;
    for (qsizetype i = first; i <= last && i < qsizetype(parsed_.rows.size()); ++i) {
        const DiffRow &row = parsed_.rows[std::size_t(i)];
        // The empty place of a header on the new side is no line of the new text.
        if (sideBySide_ && side == Side::fresh && isHunkHeader(row))
            continue;
        if (const auto range = selectedIn(row, side))
            lines.append(shownOn(row, side).text.sliced(range->first, range->second - range->first));
    }
    return lines.join(u'\n');
}

void DiffView::clearSelection() {
    selecting_ = false;
    if (!anchor_)
        return;
    anchor_.reset();
    focus_.reset();
    requestRepaint();
}

bool DiffView::mousePress(QMouseEvent &event, QPoint point) {
    if (event.button() != Qt::LeftButton || !parsed_.hasBody)
        return false;
    // The scroll thumbs lie over the lines and are tried first, so a press on one does not start a
    // selection.
    for (const Side side : {Side::old, Side::fresh}) {
        if ((side == Side::fresh && !sideBySide_) || !scroll_[index(side)].press(point, scrollTrack(side)))
            continue;
        dragged_ = index(side);
        requestRepaint();
        return true;
    }
    // Ends with the last line, so a press on the note about further lines is not taken.
    const QRect body(0, 0, width_, kTop + lineCount() * rowHeight_);
    if (!body.contains(point))
        return false;
    const Side side = sideAt(point);
    const std::optional<TextPoint> at = pointAt(point, side);
    if (!at)
        return false;
    // Shift keeps the anchor and moves the other end. On the opposite side it starts afresh, since
    // a selection cannot span both texts.
    if ((event.modifiers() & Qt::ShiftModifier) && anchor_ && (!sideBySide_ || side == selectionSide_)) {
        focus_ = at;
    } else {
        anchor_ = focus_ = at;
        selectionSide_ = side;
    }
    selecting_ = true;
    requestRepaint();
    return true;
}

bool DiffView::mouseMove(QMouseEvent &event, QPoint point) {
    if (dragged_ >= 0) {
        const Side side = dragged_ == 0 ? Side::old : Side::fresh;
        if (scroll_[dragged_].drag(point, scrollTrack(side)))
            requestRepaint();
        return true;
    }
    if (!selecting_ || !(event.buttons() & Qt::LeftButton))
        return false;
    // The side is the one pressed, not the one under the pointer, so a drag across the divider
    // keeps selecting in its own column.
    const std::optional<TextPoint> at = pointAt(point, sideBySide_ ? selectionSide_ : Side::old);
    if (at && at != focus_) {
        focus_ = at;
        requestRepaint();
    }
    return true;
}

bool DiffView::mouseRelease(QMouseEvent &event, QPoint) {
    if (event.button() != Qt::LeftButton)
        return false;
    if (dragged_ >= 0) {
        scroll_[std::exchange(dragged_, -1)].release();
        requestRepaint();
        return true;
    }
    // True only when a selection was under way. Its ends stay set, so the selected text outlives
    // the release.
    return std::exchange(selecting_, false);
}

bool DiffView::mouseDoubleClick(QMouseEvent &event, QPoint point) {
    if (event.button() != Qt::LeftButton || !parsed_.hasBody)
        return false;
    const Side side = sideAt(point);
    // A double click on the thumb is two presses on it, not a word picked under it.
    if (scroll_[index(side)].scrollable() && scrollTrack(side).adjusted(0, -2, 0, 2).contains(point))
        return true;
    const std::optional<TextPoint> at = pointAt(point, side);
    if (!at)
        return false;
    // The word under the pointer, as a text field picks it.
    const Shown shown = shownOn(parsed_.rows[std::size_t(at->row)], side);
    const int offset = std::clamp(at->offset - shown.skipped, 0, int(shown.text.size()));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown.text);
    words.setPosition(offset);
    // On a boundary the word to the right is taken. In "foo bar", offset 5 gives 4 to 7, and so
    // does offset 4.
    const int start = words.isAtBoundary() ? offset : int(words.toPreviousBoundary());
    // Set again because the step back moved the finder.
    words.setPosition(offset);
    const int end = int(words.toNextBoundary());
    // At the end of the text there is no next boundary and the finder returns -1, so nothing is
    // picked there.
    if (start < 0 || end <= start)
        return false;
    anchor_ = TextPoint{at->row, shown.skipped + start};
    focus_ = TextPoint{at->row, shown.skipped + end};
    selectionSide_ = side;
    requestRepaint();
    return true;
}

bool DiffView::wheel(QWheelEvent &event, QPoint point) {
    if (!parsed_.hasBody)
        return false;
    // Only the column under the pointer scrolls; the two sides keep separate offsets.
    if (!scroll_[index(sideAt(point))].wheel(event))
        return false;
    requestRepaint();
    return true;
}

std::optional<Qt::CursorShape> DiffView::cursorAt(QPoint point) const {
    if (!parsed_.hasBody)
        return std::nullopt;
    const Side side = sideAt(point);
    const QRect column = columnRect(side);
    // The beam over the lines' texts only; the number cells take no part in a selection.
    const int text = column.left() + textStart() - int(scroller(side).offset());
    if (!column.contains(point) || point.x() < text || scrollTrack(side).adjusted(0, -2, 0, 2).contains(point))
        return std::nullopt;
    return Qt::IBeamCursor;
}

// Takes one entry in `numbers` for each number cell. An empty entry still uses up the cell's
// width, which keeps the texts of all rows aligned.
void DiffView::paintRow(QPainter &painter, const QRect &rect, const QColor &background,
                        const std::vector<std::optional<qint64>> &numbers, const QString &text, bool muted,
                        std::optional<std::pair<int, int>> selected) const {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    if (background.isValid())
        painter.fillRect(rect, background);
    painter.setFont(code_);
    int left = rect.left();
    painter.setPen(diffTint(scheme.onSurfaceVariant, 0.7));
    for (const std::optional<qint64> &number : numbers) {
        if (number)
            painter.drawText(QRect(left, rect.top(), gutter_ - kDiffCellPad / 2, rect.height()),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(*number));
        left += gutter_;
    }
    left += kDiffTextGap;
    // The same layout draws the text and finds the characters under the pointer.
    const QString shown = text.isEmpty() ? QStringLiteral(" ") : text;
    QTextLayout layout(shown, code_);
    layout.setTextOption(rowTextOption(charWidth_));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    QList<QTextLayout::FormatRange> ranges;
    // The range must not apply to the space that replaces an empty text, hence the last condition.
    if (selected && selected->second > selected->first && !text.isEmpty()) {
        QTextLayout::FormatRange range;
        range.start = selected->first;
        range.length = selected->second - selected->first;
        range.format.setBackground(theme.interaction().selection);
        ranges.append(range);
    }
    painter.save();
    painter.setClipRect(QRect(left, rect.top(), std::max(0, rect.right() - left - kDiffTextEndPad + 1), rect.height()),
                        Qt::IntersectClip);
    painter.setPen(muted ? scheme.onSurfaceVariant : scheme.onSurface);
    layout.draw(&painter, QPointF(left, rect.top() + (rect.height() - line.height()) / 2), ranges);
    painter.restore();
}

// Draws the lines from `first` to `last`, both included.
void DiffView::paintColumn(QPainter &painter, Side side, int first, int last) const {
    const AppColorScheme &scheme = AppTheme::current().scheme();
    const QRect column = columnRect(side);
    const PaintedScroller &scroll = scroller(side);
    const int left = column.left() - int(std::round(scroll.offset()));
    const int laidOut = int(std::round(scroll.content()));
    const bool old = side == Side::old;
    painter.save();
    // Set before the rows are drawn shifted by the scroll offset, which would otherwise carry one
    // side's text over the other.
    painter.setClipRect(column, Qt::IntersectClip);
    for (int i = first; i <= last; ++i) {
        const QRect rect(left, lineTop(i), laidOut, rowHeight_);
        if (!sideBySide_) {
            const DiffRow &row = parsed_.rows[std::size_t(i)];
            paintRow(painter, rect, diffRowBackground(row.text), {row.oldNumber, row.newNumber}, row.text,
                     row.text.startsWith(u"@@"), selectedIn(row, side));
            continue;
        }
        const int index = rowOfLine(i, side);
        if (index < 0) {
            // A filler gets a faint tint of its own, so it can be told from an empty line of the
            // file.
            paintRow(painter, rect, diffTint(scheme.onSurface, 0.04), {std::nullopt}, QString(), false, std::nullopt);
            continue;
        }
        const DiffRow &row = parsed_.rows[std::size_t(index)];
        const Shown shown = shownOn(row, side);
        if (isHunkHeader(row))
            paintRow(painter, rect, diffRowBackground(row.text), {std::nullopt}, shown.text, true,
                     selectedIn(row, side));
        else if (row.text.startsWith(u'\\'))
            paintRow(painter, rect, QColor(), {std::nullopt}, shown.text, true, selectedIn(row, side));
        else
            paintRow(painter, rect, diffRowBackground(row.text), {old ? row.oldNumber : row.newNumber}, shown.text,
                     false, selectedIn(row, side));
    }
    painter.restore();
}

// Relies on the sizes from heightForWidth(), which must have run for the current diff and layout.
void DiffView::paint(QPainter &painter, const QRect &clip) {
    const ThemeData &theme = AppTheme::current();
    const AppColorScheme &scheme = theme.scheme();
    const QRectF frame(0.5, 0.5, width_ - 1, height_ - 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    AppTheme::paintContinuous(painter, frame, kDiffFrameRadius, scheme.surfaceContainerLow, scheme.outlineVariant);
    // Clips to the inside of the frame, so that the row tints do not cover its line or its rounded
    // corners.
    painter.setClipPath(AppTheme::continuous(frame.adjusted(0.5, 0.5, -0.5, -0.5), kDiffFrameRadius),
                        Qt::IntersectClip);
    // Off again for the rows, whose fills should meet on whole pixels without a seam.
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!parsed_.hasBody) {
        painter.setFont(code_);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(kDiffNotePad + 1, kTop + kDiffNotePad, width_ - 2 * kDiffNotePad - 2, rowHeight_),
                         Qt::AlignLeft | Qt::AlignVCenter, emptyText());
        painter.restore();
        return;
    }
    const int count = lineCount();
    const int first = std::clamp((clip.top() - kTop) / rowHeight_, 0, std::max(0, count - 1));
    const int last = std::clamp((clip.bottom() - kTop) / rowHeight_, -1, count - 1);
    if (count > 0 && last >= first) {
        paintColumn(painter, Side::old, first, last);
        if (sideBySide_) {
            paintColumn(painter, Side::fresh, first, last);
            const QRect right = columnRect(Side::fresh);
            painter.fillRect(QRect(right.left() - 1, lineTop(first), 1, (last - first + 1) * rowHeight_),
                             scheme.outlineVariant);
        }
    }
    // Drawn after the rows so that the thumbs lie on top of them.
    scroll_[0].paintThumb(painter, scrollTrack(Side::old));
    if (sideBySide_)
        scroll_[1].paintThumb(painter, scrollTrack(Side::fresh));
    if (const QString note = noteText(); !note.isEmpty()) {
        const QFont small = theme.text(TextRole::labelSmall).font;
        painter.setFont(small);
        painter.setPen(scheme.onSurfaceVariant);
        const int noteTop = kTop + count * rowHeight_ + kDiffNotePad;
        painter.drawText(QRect(kDiffNotePad + 1, noteTop, width_ - 2 * kDiffNotePad - 2, QFontMetrics(small).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, note);
    }
    painter.restore();
}

}  // namespace pelto
