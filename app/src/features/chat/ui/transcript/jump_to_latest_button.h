#pragma once
// The round button that brings a scrolled-up transcript back to its newest message. It grows to full
// size when shown and shrinks to nothing when hidden (at once under reduced motion); hidden, it
// takes no clicks.

#include <QAbstractButton>
#include <QVariantAnimation>

namespace pelto {

class JumpToLatestButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 36;
    static constexpr int kAnimationMs = 160;

    explicit JumpToLatestButton(QWidget *parent = nullptr);

    void setShown(bool shown);
    bool shown() const { return shown_; }
    qreal scale() const { return scale_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool shown_ = false;
    bool hovered_ = false;
    qreal scale_ = 0;
    QVariantAnimation animation_;
};

}  // namespace pelto
