#pragma once
// The inspector's column: it slides in from the window's right edge and out again. While it slides
// out it keeps drawing the frame it had, laid out at full width and clipped, and takes no clicks;
// once it is out it lets the frame go. Under reduced motion it appears and goes at once.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace pelto {

class InspectorSlide : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandleWidth = 5;
    static constexpr int kDurationMs = 220;

    explicit InspectorSlide(QWidget *parent = nullptr);

    // A frame slides in (or stays); none slides the one shown out. The slide does not own them:
    // they stay children of the slide while it remembers them, and the caller keeps them.
    void setFrame(QWidget *frame, QWidget *handle, int width);
    QWidget *frame() const { return frame_; }
    bool showing() const { return showing_; }
    qreal progress() const { return t_; }
    int frameWidth() const { return width_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void forget();

    QPointer<QWidget> frame_, handle_;
    bool showing_ = false;
    int width_ = 0;
    qreal t_ = 0;
    QVariantAnimation *animation_;
};

}  // namespace pelto
