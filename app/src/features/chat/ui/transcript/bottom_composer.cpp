#include "features/chat/ui/transcript/bottom_composer.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/chat/ui/plan/pinned_todos.h"
#include "shared/theme/app_theme.h"

namespace pelto {

BottomComposer::BottomComposer(QWidget *composer, QWidget *parent) : QWidget(parent), composer_(composer) {
    // The composer draws its box inside the room its shadow needs; the stack's margins and width
    // count from the box, so it lines up with the transcript's column above.
    room_ = AppTheme::raisedShadowMargins(true);
    auto *centre = new QHBoxLayout(this);
    centre->setContentsMargins(std::max(0, 16 - room_.left()), 0, std::max(0, 16 - room_.right()),
                               std::max(0, 12 - room_.bottom()));
    auto *column = new QWidget;
    column->setMaximumWidth(kMaxWidth + room_.left() + room_.right());
    stack_ = new QVBoxLayout(column);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(8);
    if (composer)
        stack_->addWidget(composer);
    // The column takes the room up to its greatest width; what is left goes to both sides equally.
    centre->addStretch(1);
    centre->addWidget(column, 1000);
    centre->addStretch(1);
}

void BottomComposer::replace(QPointer<QWidget> &slot, QWidget *widget, int index) {
    if (slot == widget)
        return;
    if (slot)
        slot->parentWidget()->deleteLater();
    slot = widget;
    if (!widget)
        return;
    // Lined up with the composer's box, not with its shadow.
    auto *inset = new QWidget;
    auto *layout = new QVBoxLayout(inset);
    layout->setContentsMargins(room_.left(), 0, room_.right(), 0);
    layout->addWidget(widget);
    stack_->insertWidget(index, inset);
}

void BottomComposer::setComputerUseBanner(QWidget *banner) { replace(banner_, banner, 0); }

void BottomComposer::setPinnedTodos(QWidget *todos) { replace(todos_, todos, banner_ ? 1 : 0); }

void BottomComposer::setTodos(const std::optional<std::vector<tools::TodoItem>> &todos) {
    if (!todos) {
        setPinnedTodos(nullptr);
        return;
    }
    if (auto *pinned = qobject_cast<PinnedTodos *>(todos_.data())) {
        pinned->setTodos(*todos);
        return;
    }
    auto *pinned = new PinnedTodos(*todos);
    pinned->setObjectName(QStringLiteral("pinnedTodos"));
    setPinnedTodos(pinned);
}

}  // namespace pelto
