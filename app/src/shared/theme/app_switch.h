#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace pelto {

// The theme's on/off switch: a white thumb on a track in `primary` when on, a faint `onSurface`
// when off, with no track outline.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 24}; }
    // Where the thumb is now: 0 off, 1 on (animated between).
    qreal position() const { return position_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void moveThumb();

    qreal position_ = 0;
    QVariantAnimation *slide_;
};

}  // namespace pelto
