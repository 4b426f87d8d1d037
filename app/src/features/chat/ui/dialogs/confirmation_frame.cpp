/*
 * Builds a dialog's title, scrolling body and button row in two steps. The constructor prepares
 * the title and an empty column; the caller fills that column, and finish() then measures it, adds
 * the buttons and hands the frame to the dialog. The order matters: the height is taken from the
 * filled column, and decline() and confirm() are null before finish(). The widgets belong to their
 * Qt parents and not to this object, so it may be a local variable in the dialog's constructor.
 */
#include "features/chat/ui/dialogs/confirmation_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "shared/theme/app_theme.h"
#include "shared/widgets/modal_dialog.h"

namespace pelto {

ConfirmationFrame::ConfirmationFrame(ModalDialog &dialog, const QString &title, int spaceBelowTitle) : dialog_(dialog) {
    frame_ = new QWidget(dialog.card());
    outer_ = new QVBoxLayout(frame_);
    outer_->setContentsMargins(0, 22, 0, kInset);
    outer_->setSpacing(0);
    auto *heading = new QLabel(title, frame_);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFont(AppTheme::current().text(TextRole::titleMedium).font);
    heading->setContentsMargins(kInset, 0, kInset, 0);
    outer_->addWidget(heading);
    outer_->addSpacing(spaceBelowTitle);

    scroll_ = new QScrollArea(frame_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // The content follows the viewport's width, so long text has to wrap or be cut by the caller;
    // it can't be scrolled sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll_->viewport()->setAutoFillBackground(false);
    inner_ = new QWidget(scroll_);
    inner_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(inner_);
    column_->setContentsMargins(kInset, 0, kInset, 0);
    column_->setSpacing(0);
}

void ConfirmationFrame::finish(const QString &declineLabel, const QString &confirmLabel, int width, int mostHeight) {
    scroll_->setWidget(inner_);
    // As tall as the content up to a bound; beyond it the content scrolls.
    const int contentHeight =
        column_->hasHeightForWidth() ? column_->totalHeightForWidth(width) : inner_->sizeHint().height();
    // With a bound of 360, content of 200 px sets a minimum of 200, and content of 500 px is held
    // to 360 and scrolls. Wrapped text grows taller as it gets narrower, so a column that depends
    // on its width is measured at `width` and not by its size hint.
    scroll_->setMinimumHeight(std::min(contentHeight, mostHeight));
    scroll_->setMaximumHeight(mostHeight);
    outer_->addWidget(scroll_, 1);
    outer_->addSpacing(22);

    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(kInset, 0, kInset, 0);
    buttons->setSpacing(8);
    buttons->addStretch();
    decline_ = new QPushButton(declineLabel, frame_);
    decline_->setObjectName(QStringLiteral("cancel"));
    decline_->setProperty("variant", QStringLiteral("text"));
    confirm_ = new QPushButton(confirmLabel, frame_);
    confirm_->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(decline_);
    buttons->addWidget(confirm_);
    outer_->addLayout(buttons);
    dialog_.content()->addWidget(frame_);
    dialog_.setPreferredCardWidth(width);
    dialog_.setMaximumCardSize(QSize(width, 16777215));
}

}  // namespace pelto
