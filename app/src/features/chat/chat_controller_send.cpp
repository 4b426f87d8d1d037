// Sending a message, stopping a reply, ending a reply's run, the message queued behind a reply, and
// a failed reply.
#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/message_tail.h"

namespace pelto {

// Returns the function that generate() is given to build the chat's new message list, ending in an
// empty reply to be written into. The text, the options and the time of sending are captured by
// value, so they don't depend on when it is called.
ChatController::MessageBuilder ChatController::sendBuilder(QString text, SendOptions options, QDateTime sentAt) {
    return [this, text = std::move(text), options = std::move(options), sentAt](
               const QString &chatId, const MessageList &messages, const std::vector<Skill> &skills) {
        ChatMessage question(ChatRole::user, text);
        question.attachments = options.attachments;
        question.sentAt = sentAt;
        // A skill named in the text wins over a prompt passed in the options.
        std::optional<QString> prompt = runtime::skillInvocation(text, skills);
        if (!prompt)
            prompt = options.prompt;
        question.skillPrompt = withUiErrors(chatId, std::move(prompt));
        // A reply never misses an agent that finished: its report goes with the next message.
        question.agentReports = takeReports(chatId);
        const ChatMessage reply(ChatRole::model, QString());
        const std::optional<qsizetype> replacing = options.replacing;
        // Without a valid place the question is appended. In a chat of four messages, replacing 4
        // or -1 appends, while replacing 2 rewrites from the third message on.
        if (!replacing || *replacing < 0 || std::size_t(*replacing) >= messages.size()) {
            MessageList built = messages;
            built.push_back(std::move(question));
            built.push_back(reply);
            return built;
        }
        // An edited question starts a new version of the conversation from its place on; what it
        // replaces stays as the other version.
        const std::size_t at = std::size_t(*replacing);
        const ChatMessage &replaced = messages[at];
        // The edited question stands at the same place in the chat, so the context recorded there
        // is carried over from the message it replaces.
        question.contextSummary = replaced.contextSummary;
        question.gitContext = replaced.gitContext;
        // The tail includes the replaced question itself. With six messages and replacing 2, it
        // holds messages 2 to 5, while 0 and 1 stay as they are in front of the new version.
        const std::vector<ChatMessage> tail(messages.begin() + qsizetype(at), messages.end());
        MessageList built = messages.replacingFrom(at, replaced.branchWith(tail, question));
        built.push_back(reply);
        return built;
    };
}

// Sends a message and finishes when generate() does. A blank text without attachments is ignored,
// and so is a message to a busy chat; queue() is the way to leave one for later.
QCoro::Task<void> ChatController::send(QString text, SendOptions options) {
    text = text.trimmed();
    if (text.isEmpty() && options.attachments.empty())
        co_return;
    const std::optional<QString> id = options.conversationId ? options.conversationId : state_->selectedId;
    if (state_->isBusy(id))
        co_return;
    // Writing to an archived chat takes it out of the archive before the reply starts.
    if (id) {
        if (const ConversationPtr chat = conversation(*id); chat && chat->archived)
            setArchived({*id}, false);
    }
    // Filled in before the options are moved into the builder below. With an empty text there is
    // at least one attachment, as the check at the top made sure, so front() has something to name
    // the chat after.
    GenerateOptions generating;
    generating.conversationId = options.conversationId;
    generating.submitted = true;
    generating.title = text.isEmpty() ? options.attachments.front().name() : text;
    const QDateTime sentAt = services_.clock->now();
    QCoro::Task<void> writing = generate(sendBuilder(text, std::move(options), sentAt), std::move(generating));
    co_await writing;
}

// Ends a reply at the user's wish. The steps depend on their order: the draft is flushed first,
// because text it still holds would otherwise be missing and the reply could be taken for an empty
// one and dropped.
void ChatController::stop(std::optional<QString> chatId) {
    const std::optional<QString> id = idOr(chatId);
    if (!id)
        return;
    const QString chat = *id;
    // Read before finish() clears the id; without it, stopping an idle chat would mark its last,
    // complete reply as stopped.
    const bool wasGenerating = state_->generatingIds.contains(chat);
    if (const auto draft = drafts_.find(chat); draft != drafts_.end())
        draft->second->flush();
    if (const auto run = runs_.find(chat); run != runs_.end())
        run->second->cancel->cancel();
    // A tool call still waiting for the user's answer is refused, so that it doesn't stay open
    // after the stop.
    if (approvals_.pending(chat))
        approveToolCall(false, chat);
    // An empty reply is removed, whereas one with content stays and is marked as stopped.
    updateMessages(chat, [wasGenerating](MessageList messages) {
        const bool emptyReply = !messages.empty() && isEmptyReply(messages.back());
        if (emptyReply)
            return throughLast(messages, runtime::withoutEmptyReply);
        if (wasGenerating && !messages.empty() && messages.back().role == ChatRole::model) {
            ChatMessage stopped = messages.back();
            stopped.stopped = true;
            messages.set(messages.size() - 1, std::move(stopped));
        }
        return messages;
    });
    finish(chat);
}

// Takes a chat out of every state of work, saves it and, if asked, goes on with what is queued.
// Both the run and the busy marks must be gone before that last step, since sendQueuedMessage()
// does nothing for a busy chat.
void ChatController::finish(const QString &id, bool sendQueued) {
    runs_.erase(id);
    roundsRunning_.erase(id);
    ChatState next = *state_;
    for (ConversationPtr &chat : next.conversations) {
        if (chat->id != id || chat->messages.empty())
            continue;
        const ChatMessage &last = chat->messages.back();
        // The mark of a reply being written goes; the mark of a failed one stays.
        if (last.interruption && !last.interruption->error) {
            Conversation unmarked = *chat;
            ChatMessage finished = last;
            finished.interruption.reset();
            unmarked.messages.set(unmarked.messages.size() - 1, std::move(finished));
            chat = std::make_shared<const Conversation>(std::move(unmarked));
        }
        break;
    }
    // Worked out before the generating mark is removed: only a chat that was still generating
    // becomes unread, so finishing one that had already ended adds no mark.
    const bool onScreen = next.selectedId == id && showsSelected();
    if (next.generatingIds.contains(id) && !onScreen)
        next.unreadIds = next.unreadIds.with(id);
    next.generatingIds = next.generatingIds.without(id);
    next.compactingIds = next.compactingIds.without(id);
    next.retrying = next.retrying.without(id);
    next.retryReasons = next.retryReasons.without(id);
    setState(std::move(next));
    save();
    if (sendQueued) {
        // Runs on its own: the reply that ended is not held up by the next one.
        QCoro::Task<void> sending = sendQueuedMessage(id);
        Q_UNUSED(sending);
    }
}

// Sends what waits behind a reply. A queued message goes first, and finished agents' reports then
// travel with it through sendBuilder(); they are delivered on their own only when nothing is
// queued.
QCoro::Task<void> ChatController::sendQueuedMessage(std::optional<QString> chatId) {
    const std::optional<QString> id = idOr(chatId);
    if (!id || state_->isBusy(id))
        co_return;
    // Taken out of the state before it is sent, so a second call can't send it again.
    const std::optional<QueuedMessage> queued = takeQueuedMessage(id);
    if (!queued) {
        QCoro::Task<void> delivering = deliverReports(*id);
        co_await delivering;
        co_return;
    }
    SendOptions options;
    options.attachments = queued->attachments;
    options.conversationId = id;
    QCoro::Task<void> sending = send(queued->text, std::move(options));
    co_await sending;
}

// Keeps one entry per chat: a further message is combined with the one already waiting by
// queueAfter(), not stored beside it.
void ChatController::queue(QString text, std::vector<Attachment> attachments, std::optional<QString> chatId) {
    const std::optional<QString> id = idOr(chatId);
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
    const std::optional<QString> id = idOr(chatId);
    if (!id)
        return std::nullopt;
    const QueuedMessage *queued = state_->queuedMessages.find(*id);
    if (!queued)
        return std::nullopt;
    // Copied first, because the pointer leads into the state that setState() is about to replace.
    QueuedMessage taken = *queued;
    ChatState next = *state_;
    next.queuedMessages = next.queuedMessages.without(*id);
    setState(std::move(next));
    return taken;
}

// Records a failure in the messages and on the chat. An empty reply is dropped before markFailed()
// runs, so the mark is worked out from what is left. Ending the run and saving are not done here.
void ChatController::failReply(const QString &id, const std::exception_ptr &error) {
    const QString text = runtime::replyErrorText(error);
    updateConversation(id, [&text](Conversation chat) {
        chat.messages = throughLast(chat.messages, [&text](const std::vector<ChatMessage> &last) {
            return runtime::markFailed(runtime::withoutEmptyReply(last), text);
        });
        chat.error = text;
        return chat;
    });
}

}  // namespace pelto
