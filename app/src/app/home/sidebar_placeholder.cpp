/*
 * Paints the chats' titles as rows of fixed height straight from the chat controller's state, and
 * turns a click back into a row with the same measures. It keeps no list or selection of its own:
 * a click only asks the controller to select, and the highlight moves once the controller's change
 * signal repaints the widget.
 */
#include "app/home/sidebar_placeholder.h"

#include <QMouseEvent>
#include <QPainter>

#include "features/chat/chat_controller.h"
#include "shared/theme/app_theme.h"

namespace pelto {

namespace {
constexpr int kListTop = 56;
constexpr int kListRow = 32;
constexpr int kListSide = 16;
}  // namespace

SidebarPlaceholder::SidebarPlaceholder(ChatController &chats, QWidget *parent) : QWidget(parent), chats_(chats) {
    setObjectName(QStringLiteral("SidebarPlaceholder"));
    connect(&chats_, &ChatController::changed, this, qOverload<>(&QWidget::update));
}

void SidebarPlaceholder::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const ThemeData &theme = AppTheme::current();
    painter.fillRect(rect(), theme.scheme().surfaceContainerLow);
    painter.setFont(theme.text(TextRole::bodyMedium).font);
    const ChatState &state = chats_.state();
    int y = kListTop;
    for (const ConversationPtr &chat : state.conversations) {
        if (y > height())
            break;
        // The painted row is 28 high in a step of 32, which leaves a gap of 4 between rows; a
        // click in that gap counts for the row above it.
        const QRectF row(8, y, width() - 16, kListRow - 4);
        if (chat->id == state.selectedId)
            AppTheme::paintContinuous(painter, row, 8, theme.interaction().selectedFill);
        painter.setPen(theme.scheme().onSurface);
        painter.drawText(row.adjusted(kListSide - 8, 0, -(kListSide - 8), 0), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(chat->title, Qt::ElideRight, int(row.width()) - 16));
        y += kListRow;
    }
}

void SidebarPlaceholder::mousePressEvent(QMouseEvent *event) {
    // A click at y 100 gives (100 - 56) / 32 = 1, the second chat. Division cuts towards zero, so
    // y 40 would give 0 as well; the test against kListTop below is what keeps the space above the
    // list from selecting the first chat.
    const int index = (int(event->position().y()) - kListTop) / kListRow;
    const ChatState &state = chats_.state();
    if (event->position().y() >= kListTop && index >= 0 && index < int(state.conversations.size()))
        chats_.select(state.conversations[std::size_t(index)]->id);
}

}  // namespace pelto
