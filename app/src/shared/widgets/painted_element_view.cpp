/*
 * Adapts a painted element to QWidget: the view owns the element, acts as its host, and passes on
 * events in its own coordinates, which match the element's because it is drawn at the origin.
 * Sizes come from the element's heightForWidth(), which also lays it out, so that call comes
 * before painting or placing its widgets. Requests from the element return as repaints or a new
 * layout pass.
 */
#include "shared/widgets/painted_element_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace pelto {

// The element must not be null, as it is used without a check from here on. Mouse tracking
// delivers moves with no button held, which the cursor and hover handling need.
PaintedElementView::PaintedElementView(std::unique_ptr<PaintedElement> element, QWidget *parent)
    : QWidget(parent), element_(std::move(element)) {
    element_->setHost(this);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Runs before element_ is destroyed, so the element cannot call back into a view that is being
// torn down.
PaintedElementView::~PaintedElementView() { element_->setHost(nullptr); }

int PaintedElementView::heightForWidth(int width) const { return element_->heightForWidth(width); }

QSize PaintedElementView::sizeHint() const {
    // Before the view has a width, 640 stands in so that a height can be worked out.
    const int width = this->width() > 0 ? this->width() : 640;
    return QSize(width, element_->heightForWidth(width));
}

QSize PaintedElementView::minimumSizeHint() const { return QSize(0, 0); }

void PaintedElementView::paintEvent(QPaintEvent *event) {
    // A parent layout may have asked for heights at other widths, leaving the element laid out for
    // the last one asked; this brings it back to the real width.
    element_->heightForWidth(width());
    QPainter painter(this);
    painter.setClipRect(event->rect());
    element_->paint(painter, event->rect());
}

void PaintedElementView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The call also lays the element out for the new width, which placeWidgets() relies on, so it
    // must stay first.
    if (element_->heightForWidth(width()) != height())
        updateGeometry();
    element_->placeWidgets(this, QPoint(0, 0));
}

void PaintedElementView::mousePressEvent(QMouseEvent *event) {
    if (!element_->mousePress(*event, event->position().toPoint()))
        QWidget::mousePressEvent(event);
}

void PaintedElementView::mouseMoveEvent(QMouseEvent *event) {
    // The element gets the move first, so the cursor is chosen from its state after the move.
    element_->mouseMove(*event, event->position().toPoint());
    updateCursor(event->position().toPoint());
}

void PaintedElementView::mouseReleaseEvent(QMouseEvent *event) {
    if (!element_->mouseRelease(*event, event->position().toPoint()))
        QWidget::mouseReleaseEvent(event);
}

void PaintedElementView::mouseDoubleClickEvent(QMouseEvent *event) {
    if (!element_->mouseDoubleClick(*event, event->position().toPoint()))
        QWidget::mouseDoubleClickEvent(event);
}

void PaintedElementView::wheelEvent(QWheelEvent *event) {
    // What the element does not use goes on to the widget around the view (a scroll area).
    if (element_->wheel(*event, event->position().toPoint()))
        event->accept();
    else
        QWidget::wheelEvent(event);
}

void PaintedElementView::leaveEvent(QEvent *event) {
    element_->mouseLeave();
    QWidget::leaveEvent(event);
}

void PaintedElementView::contextMenuEvent(QContextMenuEvent *event) {
    if (!menuBuilder_)
        return;
    // popup() returns at once and the view never deletes the menu, so its lifetime is up to the
    // builder. A null menu shows nothing.
    if (QMenu *menu = menuBuilder_())
        menu->popup(event->globalPos());
}

bool PaintedElementView::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = element_->toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        // Handled even without a tip, so the request does not reach QWidget's own tooltip
        // handling.
        return true;
    }
    return QWidget::event(event);
}

void PaintedElementView::updateCursor(QPoint at) {
    if (const auto shape = element_->cursorAt(at))
        setCursor(*shape);
    else
        unsetCursor();
}

void PaintedElementView::elementNeedsRepaint(PaintedElement &) { update(); }

void PaintedElementView::elementNeedsLayout(PaintedElement &) {
    updateGeometry();
    update();
    // After the layout this asks for, so the widgets sit where the element now draws.
    QMetaObject::invokeMethod(
        this,
        [this] {
            element_->heightForWidth(width());
            element_->placeWidgets(this, QPoint(0, 0));
        },
        Qt::QueuedConnection);
}

}  // namespace pelto
