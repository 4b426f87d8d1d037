#pragma once
// One line of text in a text style, measured, cut and drawn so that a style with tabular figures
// gets them. Qt 6.4 can't ask a font for its "tnum" feature (QFont::setFeature came later), and the
// interface font's own figures are proportional, so the figures are set by hand: each digit sits
// centred in a cell as wide as the font's widest digit, and the text between digits is drawn as the
// font shapes it. A style without tabular figures measures and draws as plain text does.

#include <QFont>
#include <QPointF>
#include <QString>

#include "shared/theme/app_theme.h"

class QPainter;

namespace pelto {

class TabularText {
public:
    explicit TabularText(const TextStyle &style);

    // The advance of `text` on one line.
    qreal width(const QString &text) const;
    // `text` when it fits in `room`, else its longest start (whole characters) followed by "…";
    // empty when not even "…" fits.
    QString elided(const QString &text, qreal room) const;
    // Draws `text` in the style's font and colour, starting at `origin` on the baseline.
    void draw(QPainter &painter, QPointF origin, const QString &text) const;

    const QFont &font() const { return style_.font; }

private:
    // Calls `run(text, x)` for each stretch drawn as the font shapes it, and `digit(c, x)` for each
    // figure set in its own cell; returns the total advance.
    template <typename Run, typename Digit>
    qreal layOut(const QString &text, Run run, Digit digit) const;

    TextStyle style_;
    qreal digitCell_ = 0;  // 0: figures keep their own advances
};

}  // namespace pelto
