#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace pelto {

// The app's drawn emblem: three rounded teardrops turning about the centre, each with a hole and a dot.
// It lays itself out as a square of the given side; without a colour it takes the theme's accent red.
class AppMark : public QWidget {
    Q_OBJECT
public:
    explicit AppMark(int side, QWidget *parent = nullptr, QColor color = QColor());

    void setSide(int side);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {side_, side_}; }

    // Draws the mark scaled uniformly to the shorter side of `rect`, centred in it.
    static void paintMark(QPainter &painter, const QRectF &rect, const QColor &color);
    // The mark in the accent red at the sizes window systems ask for, as the windows' icon.
    static QIcon windowIcon();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QColor effectiveColor() const;

    int side_;
    QColor color_;
    QPixmap cache_;
    QColor cacheColor_;
};

}  // namespace pelto
