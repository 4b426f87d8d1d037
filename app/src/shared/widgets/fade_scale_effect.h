#pragma once

#include <QGraphicsEffect>

namespace pelto {

// Draws a widget (children included) at an opacity and a scale about its centre; used while a
// full-window view opens and closes.
class FadeScaleEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit FadeScaleEffect(QObject *parent = nullptr);

    void setOpacity(qreal opacity);
    void setScale(qreal scale);
    qreal opacity() const { return opacity_; }
    qreal scale() const { return scale_; }

protected:
    void draw(QPainter *painter) override;

private:
    qreal opacity_ = 1;
    qreal scale_ = 1;
};

}  // namespace pelto
