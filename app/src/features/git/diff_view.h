#pragma once
// One file's unified diff as a framed table of numbered lines, unified (old and new numbers side
// by side in the gutter) or side by side (old lines left, new lines right) when the layout asks
// for it and there are at least 640 pixels. Rows are painted lines of one fixed height, so a long
// diff costs only the rows that meet the clip; the diff is parsed once per distinct text.
//
// Lines never wrap: a column as wide as its longest line scrolls sideways on its own (each side
// of the side-by-side table apart). The lines' texts can be selected with the pointer, the number
// cells never; a selection side by side stays on the side where it began, so it copies the old
// or the new text.

#include <QFont>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

#include "features/git/diff_rows.h"
#include "features/git/git_view_layouts.h"
#include "shared/widgets/painted_element.h"
#include "shared/widgets/painted_scroller.h"

namespace pelto {

class DiffView : public PaintedElement {
public:
    // Narrower than this a diff is always unified.
    static constexpr int kSideBySideWidth = 640;
    enum class Side { old, fresh };

    explicit DiffView(const QString &diff, DiffLayout layout = DiffLayout::unified);

    // Parses again only when the text differs; a new text drops the selection and the scroll.
    void setDiff(const QString &diff);
    void setLayout(DiffLayout layout);

    const ParsedDiff &parsed() const { return parsed_; }
    // Whether the last layout was side by side.
    bool sideBySide() const { return sideBySide_; }
    int rowHeight() const { return rowHeight_; }
    // The texts of the note under the table and of an empty body; empty when not shown.
    QString noteText() const;
    QString emptyText() const;
    // The column a side's lines stand in (the unified table is the old side's), in the view's
    // coordinates, and how far it is scrolled sideways.
    QRect columnRect(Side side) const;
    const PaintedScroller &scroller(Side side) const { return scroll_[index(side)]; }
    // Where a column's thumb runs.
    QRectF scrollTrack(Side side) const;
    // The top of the `line`th line of the table (a row unified, a pair side by side).
    int lineTop(int line) const { return kTop + line * rowHeight_; }
    // Where the text of a line starts in its column's content, before the scroll.
    int textStart() const;

    int heightForWidth(int width) override;
    // A column's sideways thumb keeps above the bottom of what shows.
    void setShownSpan(int /*top*/, int bottom) override { shownBottom_ = bottom; }
    void paint(QPainter &painter, const QRect &clip) override;
    bool mousePress(QMouseEvent &event, QPoint point) override;
    bool mouseMove(QMouseEvent &event, QPoint point) override;
    bool mouseRelease(QMouseEvent &event, QPoint point) override;
    bool mouseDoubleClick(QMouseEvent &event, QPoint point) override;
    bool wheel(QWheelEvent &event, QPoint point) override;
    std::optional<Qt::CursorShape> cursorAt(QPoint point) const override;
    // The selected parts of the lines, one line of text each, as shown (unified with their first
    // character, side by side without it).
    QString selectedText() const override;
    void clearSelection() override;

private:
    static constexpr int kTop = 1;

    // A place in the text of a row, counted in the row's whole text (its first character included),
    // so a selection means the same lines in either layout.
    struct TextPoint {
        qsizetype row = 0;
        int offset = 0;
        auto operator<=>(const TextPoint &) const = default;
    };
    // What a row shows on a side: its text and how many of its leading characters are left out.
    struct Shown {
        QString text;
        int skipped = 0;
        bool present = false;  // the row has a line on this side
    };

    static int index(Side side) { return side == Side::old ? 0 : 1; }
    void measure();
    void placeColumns();
    int lineCount() const;
    Side sideAt(QPoint point) const;
    Shown shownOn(const DiffRow &row, Side side) const;
    // The row a line of the table shows on a side, or -1 (a filler).
    int rowOfLine(int line, Side side) const;
    std::optional<TextPoint> pointAt(QPoint point, Side side) const;
    int offsetInText(const QString &text, qreal x) const;
    // The part of a row's shown text that is selected, as [from, to); none when nothing is.
    std::optional<std::pair<int, int>> selectedIn(const DiffRow &row, Side side) const;
    void paintColumn(QPainter &painter, Side side, int first, int last) const;
    // One row: background, number cells and text, from `rect`'s left edge across its width.
    void paintRow(QPainter &painter, const QRect &rect, const QColor &background,
                  const std::vector<std::optional<qint64>> &numbers, const QString &text, bool muted,
                  std::optional<std::pair<int, int>> selected) const;
    int bodyHeight() const;

    QString diff_;
    DiffLayout layout_;
    ParsedDiff parsed_;
    std::vector<DiffPair> pairs_;  // made on the first side-by-side layout
    bool paired_ = false;
    QFont code_;
    qreal charWidth_ = 7;
    int rowHeight_ = 18;
    int gutter_ = 20;
    int contentWidth_ = 0;  // a column's content, the widest line and its number cells
    int width_ = -1;
    int shownBottom_ = std::numeric_limits<int>::max();
    int height_ = 0;
    bool sideBySide_ = false;
    PaintedScroller scroll_[2] = {PaintedScroller(Qt::Horizontal), PaintedScroller(Qt::Horizontal)};
    std::optional<TextPoint> anchor_, focus_;
    Side selectionSide_ = Side::old;
    bool selecting_ = false;
    int dragged_ = -1;  // the column whose thumb is held
};

}  // namespace pelto
