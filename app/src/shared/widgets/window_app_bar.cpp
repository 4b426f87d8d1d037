/*
 * Lays out and paints a header whose title can be pushed to the right to line up with content
 * below. The setters store their value first; those that move parts then call relayout(), which
 * empties the row and rebuilds it from the stored state. titleX() works out the title's position
 * and relayout() fills the distance to it with spacing.
 */
#include "shared/widgets/window_app_bar.h"

#include "shared/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QPainter>

namespace pelto {

namespace {
// The standard gap between the leading part (or the edge) and the title.
constexpr int kTitleGap = 16;
constexpr int kLeadingWidth = 52;
constexpr int kBackWidth = 56;
constexpr int kEndMargin = 8;
}  // namespace

WindowAppBar::WindowAppBar(QWidget *title, QWidget *parent) : WindowHeader(parent), title_(title) {
    row_->setContentsMargins(0, 0, kEndMargin, 0);
    title_->setParent(this);
    relayout();
}

void WindowAppBar::setBackgroundColor(const QColor &color) {
    background_ = color;
    update();
}

void WindowAppBar::setLeading(const QList<QWidget *> &buttons) {
    leading_ = buttons;
    for (QWidget *button : buttons)
        button->setParent(this);
    relayout();
}

void WindowAppBar::setTitleStart(std::optional<int> x) {
    titleStart_ = x;
    relayout();
}

// With a back button and no inset, leadingWidth is 56 and the gap 16, so the title starts at 72. A
// requested start of 120 widens the gap to 64; one of 60 would leave only 4, so 16 still wins.
int WindowAppBar::titleX() const {
    const int inset = windowButtonsInset(this);
    const bool leading = !leading_.isEmpty();
    const int leadingWidth = inset + (leading ? kLeadingWidth : canGoBack_ ? kBackWidth : 0);
    const int gap = leading ? 0 : kTitleGap;
    return leadingWidth + (titleStart_ ? std::max(gap, *titleStart_ - leadingWidth) : gap);
}

void WindowAppBar::relayout() {
    // Deleting a taken item frees only the layout's wrapper; the widgets stay children of the bar
    // and can be added again.
    while (row_->count() > 0)
        delete row_->takeAt(0);
    const int inset = windowButtonsInset(this);
    const bool leading = !leading_.isEmpty();
    const bool back = !leading && canGoBack_;
    // Out of the row the button is still a child of the bar, so it has to be hidden or it would
    // stay drawn at its old place.
    back_->setVisible(back);
    int x = inset;
    if (leading) {
        row_->addSpacing(inset + 8);
        x += 8;
        for (QWidget *button : leading_) {
            row_->addWidget(button, 0, Qt::AlignVCenter);
            x += button->sizeHint().width();
        }
    } else if (back) {
        // The back button sits in the middle of its 56 px.
        const int side = (kBackWidth - back_->width()) / 2;
        row_->addSpacing(inset + side);
        row_->addWidget(back_, 0, Qt::AlignVCenter);
        // Takes whatever the first half left, so that an odd remainder still adds up to 56.
        row_->addSpacing(kBackWidth - back_->width() - side);
        x += kBackWidth;
    } else if (inset > 0) {
        row_->addSpacing(inset);
    }
    // x is the width already used, so only the difference is added.
    row_->addSpacing(std::max(0, titleX() - x));
    row_->addWidget(title_, 1, Qt::AlignVCenter);
    for (QWidget *action : actions_)
        row_->addWidget(action, 0, Qt::AlignVCenter);
}

void WindowAppBar::paintEvent(QPaintEvent *) {
    // A default-constructed QColor is invalid, so nothing is painted until a colour is set.
    if (!background_.isValid())
        return;
    QPainter p(this);
    p.fillRect(rect(), background_);
}

}  // namespace pelto
