#pragma once
// What covers the message box while files are dragged over it: a tint of the primary colour, a
// dashed outline, and in the middle a pill saying what a drop does. It takes no pointer events, so
// the drop still reaches the box under it.

#include <QColor>
#include <QWidget>
#include <optional>

namespace pelto {

// A dashed outline of continuous corners: 1.5 wide, dashes 6 long every 10, inset by half its width.
class DashedBorderPainter {
public:
    DashedBorderPainter(QColor colour, qreal radius) : colour_(colour), radius_(radius) {}
    void paint(class QPainter &painter, const QRectF &area) const;
    bool shouldRepaint(const DashedBorderPainter &before) const { return before.colour_ != colour_; }

private:
    QColor colour_;
    qreal radius_;
};

class ComposerDropOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 20;

    explicit ComposerDropOverlay(std::optional<QString> label = std::nullopt, QWidget *parent = nullptr);
    QString label() const;
    // The pill's place, for tests.
    QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> label_;
};

}  // namespace pelto
