/*
 * Turns mouse movement over a thin strip into drag distances for its owner, and draws a line that
 * thickens and changes colour while hovered or dragged. The mouse and hover handlers pass both
 * flags to setActive(), which animates emphasis_; lineThickness() and lineColor() read that one
 * value when painting. Tooltip requests are held back in event() until the pointer has rested for
 * the set delay.
 */
#include "shared/widgets/resize_handle.h"

#include "shared/theme/app_theme.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

namespace pelto {

namespace {
constexpr int kGrabArea = 5;
}

ResizeHandle::ResizeHandle(Axis axis, std::function<void(qreal)> onDrag, std::function<void()> onDragEnd,
                           std::function<void()> onDoubleTap, QWidget *parent)
    : QWidget(parent), axis_(axis), onDrag_(std::move(onDrag)), onDragEnd_(std::move(onDragEnd)),
      onDoubleTap_(std::move(onDoubleTap)), animation_(new QVariantAnimation(this)) {
    setCursor(axis_ == Axis::vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    setMouseTracking(true);
    if (axis_ == Axis::vertical) {
        setFixedHeight(kGrabArea);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(kGrabArea);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        emphasis_ = v.toReal();
        update();
    });
}

QSize ResizeHandle::sizeHint() const { return axis_ == Axis::vertical ? QSize(40, kGrabArea) : QSize(kGrabArea, 40); }

qreal ResizeHandle::lineThickness() const { return 1 + emphasis_; }

QColor ResizeHandle::lineColor() const {
    const AppColorScheme &s = AppTheme::current().scheme();
    const QColor rest = s.outlineVariant;
    const QColor active = withAlpha(s.primary, 0.6);
    // Goes from a to b as emphasis_ goes from 0 to 1: 100 and 200 at 0.5 give 150.
    auto mix = [this](int a, int b) { return int(a + (b - a) * emphasis_); };
    return QColor(mix(rest.red(), active.red()), mix(rest.green(), active.green()), mix(rest.blue(), active.blue()),
                  mix(rest.alpha(), active.alpha()));
}

void ResizeHandle::setActive(bool hovered, bool dragging) {
    const bool wasActive = hovered_ || dragging_;
    hovered_ = hovered;
    dragging_ = dragging;
    const bool active = hovered_ || dragging_;
    // Hover and drag count as one state, so pressing a hovered handle, or leaving it in mid-drag,
    // does not restart the animation.
    if (active == wasActive)
        return;
    animation_->stop();
    // Starts from what is drawn now: leaving when emphasis_ has reached 0.4 fades from 0.4,
    // without a jump to 1.
    animation_->setStartValue(emphasis_);
    animation_->setEndValue(active ? 1.0 : 0.0);
    animation_->setDuration(AppTheme::movement(this, 120));
    // A zero duration means no animation, so the end state is set and painted at once.
    if (animation_->duration() == 0) {
        emphasis_ = active ? 1.0 : 0.0;
        update();
    } else {
        animation_->start();
    }
}

qreal ResizeHandle::along(const QPointF &point) const { return axis_ == Axis::vertical ? point.y() : point.x(); }

bool ResizeHandle::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip || toolTipDelay_ <= 0)
        return QWidget::event(event);
    const qint64 rested = hoveredFor_.isValid() ? hoveredFor_.elapsed() : 0;
    if (rested >= toolTipDelay_ && !dragging_)
        return QWidget::event(event);
    // Too early: ask again once the pointer has rested long enough.
    if (!toolTipTimer_) {
        toolTipTimer_ = new QTimer(this);
        toolTipTimer_->setSingleShot(true);
        connect(toolTipTimer_, &QTimer::timeout, this, [this] {
            // Checked again when the timer fires, because a drag may have begun or the text been
            // cleared while it ran.
            if (hovered_ && !dragging_ && !toolTip().isEmpty())
                QToolTip::showText(QCursor::pos(), toolTip(), this);
        });
    }
    // Waits only for what is left: with a delay of 1500 and 700 already rested, 800.
    toolTipTimer_->start(int(toolTipDelay_ - rested));
    event->accept();
    return true;
}

void ResizeHandle::enterEvent(QEnterEvent *event) {
    hoveredFor_.start();
    setActive(true, dragging_);
    QWidget::enterEvent(event);
}

void ResizeHandle::leaveEvent(QEvent *event) {
    hoveredFor_.invalidate();
    if (toolTipTimer_)
        toolTipTimer_->stop();
    setActive(false, dragging_);
    QWidget::leaveEvent(event);
}

void ResizeHandle::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Global coordinates, because the handle itself moves when the owner resizes the panes, which
    // would distort distances measured inside it.
    lastPosition_ = along(event->globalPosition());
    setActive(hovered_, true);
    event->accept();
}

void ResizeHandle::mouseMoveEvent(QMouseEvent *event) {
    if (!dragging_)
        return;
    const qreal position = along(event->globalPosition());
    const qreal delta = position - lastPosition_;
    // Each call reports only the step since the last one: positions 100, 104 and 103 give 4, then
    // -1.
    lastPosition_ = position;
    if (delta != 0 && onDrag_)
        onDrag_(delta);
    event->accept();
}

void ResizeHandle::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    // The button may be let go away from the handle, so hover is worked out from the release
    // point. dragging_ is cleared before the callback, which therefore sees the drag as over.
    setActive(rect().contains(event->position().toPoint()), false);
    if (onDragEnd_)
        onDragEnd_();
    event->accept();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it starts no
// drag, and the release after it ends none.
void ResizeHandle::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && onDoubleTap_)
        onDoubleTap_();
    event->accept();
}

void ResizeHandle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = lineThickness();
    // Centred across the strip: a line of 1 starts at 2 of the 5 pixels, a line of 2 at 1.5, where
    // antialiasing softens its edges.
    const QRectF line =
        axis_ == Axis::vertical ? QRectF(0, (height() - t) / 2, width(), t) : QRectF((width() - t) / 2, 0, t, height());
    p.fillRect(line, lineColor());
}

}  // namespace pelto
