/*
 * Holds the controller's start and end and the single path by which these helpers change the
 * state. `updateMessages` goes through `updateConversation`, and that, like `setRetrying`, hands a
 * changed copy to `setState`, which swaps the snapshot and announces it. Snapshots are never
 * edited in place, so one handed out earlier stays valid and unchanged.
 */
#include "features/chat/chat_controller.h"

#include "features/chat/chat_controller_run.h"

namespace pelto {

// The save queue gets no parent, since a parent would delete it along with the controller even in
// the middle of a save.
ChatController::ChatController(ChatServices services, QObject *parent)
    : QObject(parent), services_(std::move(services)), hookSessions_(services_.idleNotice),
      saves_(new ConversationSaveQueue(*services_.store)) {
    connect(saves_, &ConversationSaveQueue::saved, this, [this] { saveFailed_ = false; });
    connect(saves_, &ConversationSaveQueue::failed, this, &ChatController::saveFailed);
    // The draft's agent follows the default agent and the project's remembered choice.
    connect(services_.aiSettings, &llm::AiSettingsController::changed, this, &ChatController::applyDraftAgent);
    if (services_.projectModels)
        connect(services_.projectModels, &ProjectModelsController::changed, this, &ChatController::applyDraftAgent);
    const AiSettings &settings = services_.aiSettings->settings();
    // The draft is in place before the reads below start, because each coroutine runs at once up
    // to its first wait. The state is assigned directly, as nobody can be connected to `changed`
    // yet.
    ChatState first = *state_;
    first.draftAgent = settings.agent;
    first.draftAgentOptions = agentDefaults(settings.agent);
    state_ = std::make_shared<const ChatState>(std::move(first));
    QCoro::Task<void> loading = loadChatList();
    Q_UNUSED(loading);
    QCoro::Task<void> readingAutoRun = loadNewChatAutoRun();
    Q_UNUSED(readingAutoRun);
    QCoro::Task<void> readingFolder = loadLastFolder();
    Q_UNUSED(readingFolder);
}

ChatController::~ChatController() {
    // Everything still running checks this after its next wait and ends without touching us.
    *alive_ = false;
    // Dropping the handle calls off a save retry that is still waiting on the clock.
    saveRetry_.reset();
    approvals_.declineAll();
    for (auto &[id, draft] : drafts_)
        draft->dispose();
    for (auto &[id, run] : runs_)
        run->cancel->cancel();
    // The map is emptied before any agent closes, so code that closing sets off finds no entries
    // and cannot disturb this loop.
    for (auto &[id, agents] : std::exchange(backgroundAgents_, {}))
        agents->close();
    // A save under way finishes first; the store must outlive it.
    if (saves_->isIdle())
        delete saves_;
    else
        connect(saves_, &ConversationSaveQueue::idle, saves_,
                [queue = saves_, store = services_.store] { queue->deleteLater(); });
}

// Needs a run that is not null. It does not ask whether the run is still the one registered for
// its chat.
bool ChatController::isActive(const std::shared_ptr<Run> &run) const { return *alive_ && !run->cancel->isCancelled(); }

// The new state is in place before any signal goes out, and `changed` comes before the entry
// signals. A directly connected watcher that changes the state from `changed` has its own change
// announced in full before this one's entries are reported.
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

// Only the matching chat is copied; the others stay shared with the old snapshot. An unknown id
// leaves the copy equal to the current state, so nothing is announced.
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

// Without an attempt both entries are cleared and `reason` is ignored. Repeating the values
// already shown returns early, before the state is copied.
void ChatController::setRetrying(const QString &id, std::optional<int> attempt, std::optional<QString> reason) {
    const qint64 *attemptNow = state_->retrying.find(id);
    const QString *reasonNow = state_->retryReasons.find(id);
    const std::optional<qint64> wanted = attempt ? std::optional<qint64>(*attempt) : std::nullopt;
    const std::optional<QString> wantedReason = attempt ? reason : std::nullopt;
    if ((attemptNow ? std::optional<qint64>(*attemptNow) : std::nullopt) == wanted &&
        (reasonNow ? std::optional<QString>(*reasonNow) : std::nullopt) == wantedReason)
        return;
    ChatState next = *state_;
    // Both old entries go first, so attempt 2 without a reason does not keep showing the reason of
    // attempt 1.
    next.retrying = next.retrying.without(id);
    next.retryReasons = next.retryReasons.without(id);
    if (wanted)
        next.retrying = next.retrying.with(id, *wanted);
    if (wantedReason)
        next.retryReasons = next.retryReasons.with(id, *wantedReason);
    setState(std::move(next));
}

// The modes can be on together and the first match wins: a chat with plan mode and auto-run both
// on reports "plan".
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

QString ChatController::newChatId() const {
    qint64 micros = services_.clock->nowMicroseconds();
    // If 1700000000000000 is taken, the id ends in 1 instead. Nothing is reserved, so the chat
    // must enter the state before another id is asked for.
    while (conversation(QString::number(micros)))
        ++micros;
    return QString::number(micros);
}

}  // namespace pelto
