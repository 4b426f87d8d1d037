/*
 * Lays out one child by hand on a page inside a scroll area. arrange() sizes the page and places
 * the child, and it runs again whenever the area is resized or the child's layout asks for a new
 * size.
 */
#include "shared/widgets/raised_center.h"

#include <QEvent>
#include <QScrollBar>

namespace pelto {

namespace {
constexpr int kMargin = 24;
constexpr qreal kAlignY = -0.3;
}  // namespace

RaisedCenter::RaisedCenter(QWidget *child, QWidget *parent) : QScrollArea(parent), page_(new QWidget), child_(child) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    child_->setParent(page_);
    child_->installEventFilter(this);
    setWidget(page_);
}

// With 600 available and a child of 200, the area is 552, 352 of it is free, and the top is 24 +
// int(352 * 0.35) = 147. A child too tall leaves nothing free and starts at the margin.
int RaisedCenter::childTop(int available, int childHeight) {
    const int area = std::max(0, available - 2 * kMargin);
    const int free = std::max(0, area - childHeight);
    return kMargin + int(free * (1 + kAlignY) / 2);
}

void RaisedCenter::arrange() {
    const int width = viewport()->width();
    const int childWidth = std::min(width - 2 * kMargin, std::max(child_->sizeHint().width(), 0));
    const int childHeight =
        child_->hasHeightForWidth() ? child_->heightForWidth(childWidth) : child_->sizeHint().height();
    const int pageHeight = std::max(viewport()->height(), childHeight + 2 * kMargin);
    // Must come before the scroll bar is read, since its maximum follows from the page's height.
    page_->resize(width, pageHeight);
    child_->setGeometry((width - childWidth) / 2, childTop(pageHeight, childHeight), childWidth, childHeight);
    // Reversed: a child taller than the view shows its end first.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RaisedCenter::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    arrange();
}

bool RaisedCenter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == child_ && event->type() == QEvent::LayoutRequest)
        arrange();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace pelto
