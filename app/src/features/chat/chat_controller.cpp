#include "features/chat/chat_controller.h"

#include "features/chat/chat_controller_run.h"

namespace pelto {

ChatController::ChatController(ChatServices services, QObject *parent)
    : QObject(parent), services_(std::move(services)), hookSessions_(services_.idleNotice),
      saves_(new ConversationSaveQueue(*services_.store)) {
    connect(saves_, &ConversationSaveQueue::saved, this, [this] { saveFailed_ = false; });
    connect(saves_, &ConversationSaveQueue::failed, this, &ChatController::saveFailed);
    QCoro::Task<void> loading = loadChatList();
    Q_UNUSED(loading);
}

ChatController::~ChatController() {
    // Everything still running checks this after its next wait and ends without touching us.
    *alive_ = false;
    saveRetry_.reset();
    for (auto &[id, approval] : approvals_)
        approval->answer(false);
    for (auto &[id, draft] : drafts_)
        draft->dispose();
    for (auto &[id, run] : runs_)
        run->cancel->cancel();
    // A save under way finishes first; the store must outlive it.
    if (saves_->isIdle())
        delete saves_;
    else
        connect(saves_, &ConversationSaveQueue::idle, saves_,
                [queue = saves_, store = services_.store] { queue->deleteLater(); });
}

bool ChatController::isActive(const std::shared_ptr<Run> &run) const { return *alive_ && !run->cancel->isCancelled(); }

void ChatController::setState(ChatState next) {
    if (next == *state_)
        return;
    const std::shared_ptr<const ChatState> before = std::exchange(state_, std::make_shared<ChatState>(std::move(next)));
    // Held, so a watcher that changes the state again cannot make this change report that one.
    const std::shared_ptr<const ChatState> after = state_;
    emit changed();
    reportEntryChanges(
        *before, *after,
        {
            [this](const QString &id, qsizetype index) { emit entryAdded(id, index); },
            [this](const QString &id, qsizetype index) { emit entryUpdated(id, index); },
            [this](const QString &id, qsizetype first, qsizetype count) { emit entriesRemoved(id, first, count); },
        });
}

void ChatController::updateConversation(const QString &id, const std::function<Conversation(Conversation)> &change) {
    ChatState next = *state_;
    for (ConversationPtr &chat : next.conversations)
        if (chat->id == id) {
            chat = std::make_shared<const Conversation>(change(*chat));
            break;
        }
    setState(std::move(next));
}

void ChatController::updateMessages(const QString &id, const std::function<MessageList(MessageList)> &change) {
    updateConversation(id, [&change](Conversation chat) {
        chat.messages = change(std::move(chat.messages));
        return chat;
    });
}

void ChatController::setRetrying(const QString &id, std::optional<int> attempt, std::optional<QString> reason) {
    const qint64 *attemptNow = state_->retrying.find(id);
    const QString *reasonNow = state_->retryReasons.find(id);
    const std::optional<qint64> wanted = attempt ? std::optional<qint64>(*attempt) : std::nullopt;
    const std::optional<QString> wantedReason = attempt ? reason : std::nullopt;
    if ((attemptNow ? std::optional<qint64>(*attemptNow) : std::nullopt) == wanted &&
        (reasonNow ? std::optional<QString>(*reasonNow) : std::nullopt) == wantedReason)
        return;
    ChatState next = *state_;
    next.retrying = next.retrying.without(id);
    next.retryReasons = next.retryReasons.without(id);
    if (wanted)
        next.retrying = next.retrying.with(id, *wanted);
    if (wantedReason)
        next.retryReasons = next.retryReasons.with(id, *wantedReason);
    setState(std::move(next));
}

QString ChatController::hookPermissionMode(const QString &id) const {
    const ConversationPtr chat = conversation(id);
    if (!chat)
        return QStringLiteral("default");
    if (chat->planMode)
        return QStringLiteral("plan");
    if (chat->autoRunCommands)
        return QStringLiteral("bypassPermissions");
    if (chat->acceptEdits)
        return QStringLiteral("acceptEdits");
    return QStringLiteral("default");
}

void ChatController::queue(QString text, std::vector<Attachment> attachments, std::optional<QString> chatId) {
    const std::optional<QString> id = chatId ? chatId : state_->selectedId;
    text = text.trimmed();
    if (!id || (text.isEmpty() && attachments.empty()))
        return;
    const QueuedMessage *queued = state_->queuedMessages.find(*id);
    ChatState next = *state_;
    next.queuedMessages = next.queuedMessages.with(
        *id, queueAfter(queued ? std::optional<QueuedMessage>(*queued) : std::nullopt, text, attachments));
    setState(std::move(next));
}

std::optional<QueuedMessage> ChatController::takeQueuedMessage(std::optional<QString> chatId) {
    const std::optional<QString> id = chatId ? chatId : state_->selectedId;
    if (!id)
        return std::nullopt;
    const QueuedMessage *queued = state_->queuedMessages.find(*id);
    if (!queued)
        return std::nullopt;
    QueuedMessage taken = *queued;
    ChatState next = *state_;
    next.queuedMessages = next.queuedMessages.without(*id);
    setState(std::move(next));
    return taken;
}

void ChatController::setArchived(const QSet<QString> &ids, bool archived) {
    ChatState next = *state_;
    bool archivedSelected = false;
    for (ConversationPtr &chat : next.conversations) {
        if (!ids.contains(chat->id) || chat->archived == archived)
            continue;
        Conversation changed = *chat;
        changed.archived = archived;
        if (!archived)
            changed.unarchivedAt = services_.clock->now();
        archivedSelected = archivedSelected || (archived && chat->id == next.selectedId);
        chat = std::make_shared<const Conversation>(std::move(changed));
    }
    if (archivedSelected) {
        const auto other = std::find_if(next.conversations.begin(), next.conversations.end(),
                                        [](const ConversationPtr &chat) { return !chat->archived; });
        next.selectedId = other == next.conversations.end() ? std::nullopt : std::optional<QString>((*other)->id);
    }
    setState(std::move(next));
    save();
}

void ChatController::select(std::optional<QString> chatId) {
    ChatState next = *state_;
    next.selectedId = chatId;
    if (chatId)
        next.unreadIds = next.unreadIds.without(*chatId);
    setState(std::move(next));
}

void ChatController::rename(const QString &chatId, const QString &title) {
    const QString trimmed = title.trimmed();
    const ConversationPtr chat = conversation(chatId);
    if (!chat || trimmed.isEmpty() || chat->title == trimmed)
        return;
    updateConversation(chatId, [&trimmed](Conversation changed) {
        changed.title = trimmed;
        return changed;
    });
    save();
}

void ChatController::setDraftWorkingDirectory(std::optional<QString> folder) {
    ChatState next = *state_;
    next.draftWorkingDirectory = std::move(folder);
    setState(std::move(next));
}

}  // namespace pelto
