/*
 * Keeps a two-page stack, an empty notice and a list of restore points, in step with the selected
 * chat. The constructor builds both pages, connects to ChatController::changed and runs follow()
 * once. On every change follow() compares the chat id, busy flag, folder and messages with those
 * of the last build and returns when all match. Otherwise it works out the points again, hands
 * them to the list and turns to the page that fits. Clicks leave through actions_, with the chat
 * id bound when the list was built.
 */
#include "features/chat/ui/history/history_panel.h"

#include <QFrame>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/chat/chat_controller.h"
#include "features/chat/restore_point.h"
#include "features/chat/ui/history/history_list.h"
#include "l10n/app_localizations.h"
#include "l10n/restore_texts.h"
#include "shared/theme/app_icons.h"
#include "shared/widgets/content_unavailable.h"
#include "shared/widgets/icon_button.h"
#include "shared/widgets/window_pane_header.h"

namespace pelto {

HistoryPanel::HistoryPanel(ChatController &chats, HistoryPanelActions actions, Placement placement, QWidget *parent)
    : QWidget(parent), chats_(chats), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("historyPanel"));
    const RestoreTexts texts = RestoreTexts::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (placement == Placement::sidePanel) {
        auto *header = new WindowPaneHeader(texts.history(), this);
        const QString closeLabel = AppLocalizations::current().close();
        // Stays null in the inspector placement, so callers of closeButton() must allow for that.
        // With a shortcut label of "Alt+4" the tooltip reads "Close (Alt+4)".
        close_ = new IconButton(AppIcons::close,
                                actions_.shortcutLabel.isEmpty()
                                    ? closeLabel
                                    : closeLabel + QStringLiteral(" (") + actions_.shortcutLabel + u')',
                                header);
        close_->setObjectName(QStringLiteral("closeHistory"));
        connect(close_, &IconButton::clicked, this, [this] {
            if (actions_.onClose)
                actions_.onClose();
        });
        header->setActions({close_});
        column->addWidget(header);
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        column->addWidget(divider);
    }
    auto *body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    empty_ = new ContentUnavailable(AppIcons::history, texts.nothingToGoBackTo(), texts.nothingToGoBackToDetail(), {},
                                    false, true, body);
    empty_->setObjectName(QStringLiteral("historyEmpty"));
    list_ = new HistoryList(&chats_.filesRestored(), body);
    stack_->addWidget(empty_);
    stack_->addWidget(list_);
    column->addWidget(body, 1);
    connect(&chats_, &ChatController::changed, this, &HistoryPanel::follow);
    // The signal tells only of later changes, so the present state is read once here, after both
    // pages exist for follow() to choose from.
    follow();
}

HistoryPanel::~HistoryPanel() = default;

bool HistoryPanel::showsEmptyState() const { return stack_->currentWidget() == empty_; }

void HistoryPanel::follow() {
    const ChatState &state = chats_.state();
    const ConversationPtr chat = state.selected();
    const std::optional<QString> id = chat ? std::optional<QString>(chat->id) : std::nullopt;
    const bool busy = state.isBusy(id);
    MessageList messages = chat ? chat->messages : MessageList();
    // The reply being written has no final changes yet.
    if (busy && !messages.empty())
        messages = messages.first(messages.size() - 1);
    const std::optional<QString> folder = state.workingDirectory();
    // A streamed token changes only the last message, which a busy chat leaves out: nothing to do.
    const bool same = built_ && id == id_ && busy == busy_ && folder == folder_ &&
                      messages.size() == messages_.size() && messages.sharedPrefix(messages_) == messages.size();
    if (same)
        return;
    // Until this is set the comparison above cannot match. With no chat selected the fresh members
    // could otherwise equal the state, and the first build would be skipped.
    built_ = true;
    id_ = id;
    busy_ = busy;
    folder_ = folder;
    messages_ = messages;
    std::vector<RestorePoint> points = RestorePoint::inMessages(messages);
    // The list is emptied as well as hidden, so no points of the chat shown before stay behind in
    // it.
    if (!id || points.empty()) {
        stack_->setCurrentWidget(empty_);
        list_->setPoints({}, {}, busy, folder);
        return;
    }
    // Captured by value, so a click names the chat its rows were built from, not whichever is
    // selected by then.
    const QString chatId = *id;
    HistoryList::PointAction restore;
    // Left empty while busy or without a handler; HistoryList::canRestore() is then false.
    if (!busy && actions_.onRestore)
        restore = [this, chatId](const RestorePoint &point) {
            actions_.onRestore(chatId, point.messageIndex, point.round);
        };
    HistoryList::PointAction show;
    if (actions_.onShow)
        show = [this, chatId](const RestorePoint &point) { actions_.onShow(chatId, point.messageIndex, point.round); };
    list_->setActions(std::move(restore), std::move(show));
    list_->setPoints(std::move(points), std::move(messages), busy, folder);
    stack_->setCurrentWidget(list_);
}

}  // namespace pelto
