#pragma once
// One file's unified diff as a framed table of numbered lines, unified (old and new numbers side
// by side in the gutter) or side by side (old lines left, new lines right) when the layout asks
// for it and there are at least 640 pixels. Rows are painted lines of one fixed height, so a long
// diff costs only the rows that meet the clip; the diff is parsed once per distinct text.

#include <QFont>
#include <QString>
#include <vector>

#include "features/git/diff_rows.h"
#include "features/git/git_view_layouts.h"
#include "shared/widgets/painted_element.h"

namespace pelto {

class DiffView : public PaintedElement {
public:
    // Narrower than this a diff is always unified.
    static constexpr int kSideBySideWidth = 640;

    explicit DiffView(const QString &diff, DiffLayout layout = DiffLayout::unified);

    // Parses again only when the text differs.
    void setDiff(const QString &diff);
    void setLayout(DiffLayout layout);

    const ParsedDiff &parsed() const { return parsed_; }
    // Whether the last layout was side by side.
    bool sideBySide() const { return sideBySide_; }
    int rowHeight() const { return rowHeight_; }
    // The texts of the note under the table and of an empty body; empty when not shown.
    QString noteText() const;
    QString emptyText() const;

    int heightForWidth(int width) override;
    void paint(QPainter &painter, const QRect &clip) override;

private:
    struct Side {
        const DiffRow *row = nullptr;
        bool left = false;
    };
    void measure();
    void paintUnified(QPainter &painter, int first, int last, int top) const;
    void paintSideBySide(QPainter &painter, int first, int last, int top) const;
    // One row: background, number cells and text, from `left` and `width` across.
    void paintRow(QPainter &painter, const QRect &rect, const QColor &background,
                  const std::vector<std::optional<qint64>> &numbers, const QString &text, bool muted) const;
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
    int width_ = -1;
    int height_ = 0;
    bool sideBySide_ = false;
};

}  // namespace pelto
