#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace pelto {

// The circular progress indicator: an arc that grows, shrinks and turns, in `primary` unless
// another colour is given.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(QWidget *parent = nullptr, int diameter = 28, qreal strokeWidth = 3);
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diameter_;
    qreal stroke_;
    QColor color_;
    QVariantAnimation *turn_;
};

}  // namespace pelto
