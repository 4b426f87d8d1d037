#include "features/chat/ui/transcript/bottom_composer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pelto {

BottomComposer::BottomComposer(QWidget *composer, QWidget *parent) : QWidget(parent), composer_(composer) {
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(16, 0, 16, 12);
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth);
    stack_ = new QVBoxLayout(column);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    if (composer)
        stack_->addWidget(composer);
    centre->addWidget(column, 1, Qt::AlignHCenter);
}

void BottomComposer::replace(QPointer<QWidget> &slot, QWidget *widget, int index) {
    if (slot == widget)
        return;
    if (slot)
        slot->deleteLater();
    slot = widget;
    if (widget)
        stack_->insertWidget(index, widget);
}

void BottomComposer::setComputerUseBanner(QWidget *banner) { replace(banner_, banner, 0); }

void BottomComposer::setPinnedTodos(QWidget *todos) { replace(todos_, todos, banner_ ? 1 : 0); }

}  // namespace pelto
