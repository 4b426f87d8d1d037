// What a quit leaves for the next start, and taking it up then: the running chats are remembered
// under a preference, their cut-off replies stay marked in their files, and the next start carries
// each on, either answering the same question again or asking the model to check and go on.
#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/message_tail.h"
#include "shared/core/app_log.h"

namespace pelto {

namespace {

// `prepareToQuit()` writes under this key and `resumeChatsFromLastQuit()` reads it at the next
// start. With a changed key, a list left by the last quit would not be found.
constexpr char kResumeKey[] = "resume_on_launch.v1";
constexpr int kQuitSaveRounds = 3;

constexpr char kResumePrompt[] =
    "Your previous reply was cut off before it finished, by an error or by the app closing. Some of its tool calls "
    "may have run and others not. Before doing anything again, check what was already done (read the files you "
    "changed, look at the state of commands you started), then carry on with what is left of the task. Don't repeat "
    "steps that already took effect.";

QString whatOf(const std::exception &error) { return QString::fromUtf8(error.what()); }

}  // namespace

// Chats waiting for an approval count as running too. Going through the conversations and not the
// three id sets lists a chat once, even if it is in several of them.
std::vector<ConversationPtr> ChatController::runningChats() const {
    std::vector<ConversationPtr> running;
    for (const ConversationPtr &chat : state_->conversations)
        if (state_->generatingIds.contains(chat->id) || state_->compactingIds.contains(chat->id) ||
            state_->awaitingApprovalIds.contains(chat->id))
            running.push_back(chat);
    return running;
}

// The order matters: the ids are collected first, the drafts are flushed before `save()` so that
// the file gets the reply as far as it came, and the pending writes are waited for last.
QCoro::Task<void> ChatController::prepareToQuit(bool remember) {
    const Lifetime alive = alive_;
    QStringList ids;
    for (const ConversationPtr &chat : runningChats())
        ids << chat->id;
    for (const auto &[id, draft] : drafts_)
        if (runs_.contains(id))
            draft->flush();
    save();
    if (services_.preferences) {
        try {
            // Without `remember` an empty list is written over the old one, so that the next start
            // carries nothing on.
            QCoro::Task<void> writing =
                services_.preferences->setStringList(QString::fromLatin1(kResumeKey), remember ? ids : QStringList());
            co_await writing;
        } catch (const std::exception &error) {
            // Only logged, so that a failing preference does not keep the chats from being saved
            // below.
            appLog(QStringLiteral("Failed to remember the chats to carry on: ") + whatOf(error));
        }
    }
    if (!*alive)
        co_return;
    QCoro::Task<void> flushing = flushSaves();
    co_await flushing;
}

// Another write may be waiting when one ends, so the queue is checked again after each. After
// three rounds it gives up even if saves are left, which keeps a chat that goes on changing from
// holding up the quit.
QCoro::Task<void> ChatController::flushSaves() {
    const Lifetime alive = alive_;
    for (int round = 0; round < kQuitSaveRounds; ++round) {
        if (!*alive || saves_->isIdle())
            co_return;
        QCoro::Task<void> writing = saves_->currentWrite();
        co_await writing;
    }
}

// Returns how many chats it set going, without waiting for their replies. If three ids were stored
// and one of those chats ends in a finished reply, the result is 2.
QCoro::Task<int> ChatController::resumeChatsFromLastQuit(QString visibleText) {
    const Lifetime alive = alive_;
    if (!services_.preferences)
        co_return 0;
    const QString key = QString::fromLatin1(kResumeKey);
    QStringList ids;
    if (const std::optional<Json> stored = services_.preferences->value(key)) {
        if (!stored->is_array()) {
            appLog(QStringLiteral("Failed to read the chats to carry on: not a list"));
            co_return 0;
        }
        // Entries that are not strings are skipped, and the rest of the list is still used.
        for (const Json &id : *stored)
            if (id.is_string())
                ids << id.get<QString>();
    }
    if (ids.isEmpty())
        co_return 0;
    // Gone before anything runs, so a crash while carrying on does not carry on again.
    try {
        QCoro::Task<void> removing = services_.preferences->remove(key);
        co_await removing;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to read the chats to carry on: ") + whatOf(error));
    }
    if (!*alive)
        co_return 0;
    // The chats have to be loaded before an id can be looked up, and each chat's messages are then
    // read separately.
    QCoro::Task<void> loading = loaded();
    co_await loading;
    int resumed = 0;
    for (const QString &id : ids) {
        if (!*alive)
            break;
        QCoro::Task<void> reading = loadMessages(id);
        co_await reading;
        if (!*alive)
            break;
        const ConversationPtr chat = conversation(id);
        // The interruption mark on the last message decides, not the stored id alone: a reply that
        // was finished after all is not carried on.
        if (!chat || chat->messages.empty() || !chat->messages.back().interruption)
            continue;
        // Loading took time, and the chat may have started a run of its own meanwhile. One whose
        // messages could not be loaded is left alone.
        if (state_->generatingIds.contains(id) || state_->compactingIds.contains(id) || !chat->messagesLoaded)
            continue;
        // Not awaited, so the chats carry on side by side. A QCoro task starts at once and keeps
        // running after its Task object is gone.
        QCoro::Task<void> carrying = resumeInterrupted(id, visibleText);
        Q_UNUSED(carrying);
        ++resumed;
    }
    co_return resumed;
}

// Something already written means the model is asked to check and go on, through a new message. An
// empty reply has nothing to go on from, so the same question is answered again.
QCoro::Task<void> ChatController::resumeInterrupted(QString chatId, QString visibleText) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || chat->messages.empty() || !chat->messages.back().interruption || state_->isBusy(chatId))
        co_return;
    const ChatMessage &last = chat->messages.back();
    if (last.role != ChatRole::model || !isEmptyReply(last)) {
        SendOptions options;
        options.conversationId = chatId;
        // The model gets the long instruction as the prompt, while `visibleText` is passed as the
        // message's own text.
        options.prompt = QString::fromLatin1(kResumePrompt);
        QCoro::Task<void> sending = send(visibleText, std::move(options));
        co_await sending;
        co_return;
    }
    // The same question answered afresh, without a new message of the user's.
    MessageBuilder again = [](const QString &, const MessageList &messages, const std::vector<Skill> &) {
        // Takes the empty reply off the end and puts a fresh one there for the new answer: a
        // question followed by an empty, interrupted reply becomes the same question followed by a
        // new empty reply without the mark.
        MessageList built = throughLast(messages, runtime::withoutEmptyReply);
        built.push_back(ChatMessage(ChatRole::model, QString()));
        return built;
    };
    GenerateOptions options;
    options.conversationId = chatId;
    options.title = chat->title;
    QCoro::Task<void> writing = generate(std::move(again), std::move(options));
    co_await writing;
}

QCoro::Task<void> ChatController::endAllHookSessions() {
    QCoro::Task<void> ending = hookSessions_.endAll(QStringLiteral("prompt_input_exit"));
    co_await ending;
}

}  // namespace pelto
