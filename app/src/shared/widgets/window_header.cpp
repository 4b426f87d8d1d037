/*
 * Builds the row and back button that the headers share, and has the subclass lay them out again
 * when the actions or the back flag change. The constructor cannot call relayout() itself, as it
 * is still pure virtual there.
 */
#include "shared/widgets/window_header.h"

#include "l10n/app_localizations.h"
#include "shared/theme/app_icons.h"
#include "shared/widgets/icon_button.h"

#include <QEvent>
#include <QHBoxLayout>

namespace pelto {

WindowHeader::WindowHeader(QWidget *parent)
    : WindowDragArea(parent), row_(new QHBoxLayout(this)),
      back_(new IconButton(AppIcons::back, AppLocalizations::current().back(), this)) {
    setFixedHeight(kHeight);
    // Without spacing of its own, the row's widths add up exactly to what the subclasses compute.
    row_->setSpacing(0);
    back_->setFixedSize(40, 40);
    connect(back_, &IconButton::clicked, this, &WindowHeader::backRequested);
}

void WindowHeader::setActions(const QList<QWidget *> &actions) {
    actions_ = actions;
    for (QWidget *action : actions)
        action->setParent(this);
    relayout();
}

void WindowHeader::setCanGoBack(bool canGoBack) {
    canGoBack_ = canGoBack;
    relayout();
}

void WindowHeader::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        back_->setToolTip(AppLocalizations::current().back());
    WindowDragArea::changeEvent(event);
}

}  // namespace pelto
