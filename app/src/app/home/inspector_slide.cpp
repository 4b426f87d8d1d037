/*
 * Animates a column's width between nothing and its frame plus handle. setFrame() picks the
 * direction and starts the animation, whose values go into t_, from 0 for hidden to 1 for fully
 * shown; place() turns t_ into the column's width and lays out the parts. When a slide out ends,
 * forget() drops the frame and handle.
 */
#include "app/home/inspector_slide.h"

#include <QVariantAnimation>

#include "shared/theme/app_theme.h"

namespace pelto {

InspectorSlide::InspectorSlide(QWidget *parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("InspectorSlide"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        t_ = value.toReal();
        place();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Both are checked so that only a finished slide out drops the frame, not a slide in.
        if (!showing_ && t_ <= 0)
            forget();
    });
}

QSize InspectorSlide::sizeHint() const { return QSize(qRound(t_ * (width_ + kHandleWidth)), 0); }

void InspectorSlide::setFrame(QWidget *frame, QWidget *handle, int width) {
    // Has to be worked out before frame_ is replaced below.
    const bool first = !frame_ && t_ == 0 && !isVisible();
    if (frame) {
        if (frame_ && frame_ != frame)
            frame_->hide();
        if (handle_ && handle_ != handle)
            handle_->hide();
        frame_ = frame;
        handle_ = handle;
        width_ = width;
        for (QWidget *part : {frame, handle})
            if (part) {
                // Setting a parent hides a widget, so show() has to come after it.
                part->setParent(this);
                part->show();
            }
    }
    const bool wasShowing = showing_;
    showing_ = frame != nullptr;
    // While it slides out the frame takes no clicks and no focus.
    setAttribute(Qt::WA_TransparentForMouseEvents, !showing_);
    if (frame_)
        frame_->setEnabled(showing_);
    const int duration = AppTheme::movement(this, kDurationMs);
    // Swapping frames in a column that is fully shown starts no animation and goes straight to
    // place().
    if (showing_ != wasShowing || (showing_ && t_ < 1)) {
        animation_->stop();
        // A slide built with a frame starts shown.
        if (first && showing_) {
            t_ = 1;
        } else if (duration > 0) {
            animation_->setDuration(duration);
            // Starting from the present t_ lets a reversal continue from where it is: turned round
            // at 0.6, the column closes from 0.6 without a jump.
            animation_->setStartValue(t_);
            animation_->setEndValue(showing_ ? 1.0 : 0.0);
            // Backwards the same curve, flipped.
            animation_->setEasingCurve(showing_ ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
            animation_->start();
            place();
            return;
        } else {
            t_ = showing_ ? 1 : 0;
            if (!showing_) {
                // forget() calls place() itself, so the column is already at width 0 on return.
                forget();
                return;
            }
        }
    }
    place();
}

void InspectorSlide::forget() {
    // Out of sight: the frame goes back to its owner's keeping.
    for (QWidget *part : {frame_.data(), handle_.data()})
        if (part)
            part->hide();
    frame_ = nullptr;
    handle_ = nullptr;
    place();
}

void InspectorSlide::resizeEvent(QResizeEvent *) { place(); }

void InspectorSlide::place() {
    // The frame keeps its full width whatever t_ is. With a width of 400 and t_ at 0.5 the column
    // is 203 wide, while the frame still starts at 5 and spans 400, its right part clipped.
    // Without a frame the column is 0 wide.
    const int full = frame_ ? width_ + kHandleWidth : 0;
    setFixedWidth(qRound(t_ * full));
    if (handle_)
        handle_->setGeometry(0, 0, kHandleWidth, height());
    if (frame_)
        frame_->setGeometry(kHandleWidth, 0, width_, height());
}

}  // namespace pelto
