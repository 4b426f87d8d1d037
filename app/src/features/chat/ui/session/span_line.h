#pragma once
// One line of text made of pieces in their own styles (a file's name beside its folder in a muted
// colour, a count in tabular figures beside a sign in another colour), cut at the end with "…" when
// the line is narrower than the text. Styles with tabular figures are drawn as such.

#include <QWidget>
#include <vector>

#include "shared/theme/app_theme.h"

namespace pelto {

struct TextSpan {
    QString text;
    TextStyle style;
};

class SpanLine : public QWidget {
    Q_OBJECT
public:
    explicit SpanLine(std::vector<TextSpan> spans = {}, QWidget *parent = nullptr);

    void setSpans(std::vector<TextSpan> spans);
    const std::vector<TextSpan> &spans() const { return spans_; }
    // The whole text, and the text as it shows at the current width.
    QString text() const;
    QString shownText() const;
    // Whether the line may be cut: a title gives way to what follows it; figures keep their width.
    void setElides(bool elides);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Calls `draw(span, text, x)` for every stretch that shows at `room` pixels.
    template <typename Draw>
    void layOut(qreal room, Draw draw) const;
    qreal naturalWidth() const;
    int lineHeight() const;

    std::vector<TextSpan> spans_;
    bool elides_ = true;
};

// A line that keeps its whole width: figures, which must never be cut.
SpanLine *figuresLine(std::vector<TextSpan> spans);

}  // namespace pelto
