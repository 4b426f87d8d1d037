// Versions of a reply: switching between the stored versions at a message, carrying on a reply that
// stopped at a limit, writing the last reply again, editing a question and forking a chat. Every
// change of which messages are current also drops an outside agent's session, which holds its own
// copy of the old line of the conversation.
#include "features/chat/chat_controller.h"

namespace pelto {

void ChatController::forgetAgentSession(Conversation &chat) {
    chat.agentSessionId.reset();
    chat.agentSessionCost.reset();
}

void ChatController::forgetAgentSession(const QString &id) {
    const ConversationPtr chat = conversation(id);
    if (!chat || (!chat->agentSessionId && !chat->agentSessionCost))
        return;
    updateConversation(id, [](Conversation changed) {
        forgetAgentSession(changed);
        return changed;
    });
}

void ChatController::switchBranch(const QString &chatId, qsizetype index, qint64 branch) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || state_->isBusy(chatId))
        return;
    const MessageList &messages = chat->messages;
    if (index < 0 || std::size_t(index) >= messages.size())
        return;
    const std::size_t at = std::size_t(index);
    const std::vector<ChatMessage> tail(messages.begin() + index, messages.end());
    const std::vector<ChatMessage> shown = messages[at].switchBranch(tail, branch);
    // An index out of range, or the version already shown, gives the tail back as it was.
    if (shown == tail)
        return;
    updateConversation(chatId, [&](Conversation changed) {
        changed.messages = messages.replacingFrom(at, shown);
        forgetAgentSession(changed);
        return changed;
    });
    save();
}

QCoro::Task<void> ChatController::continueReply(QString chatId) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || chat->messages.empty() || state_->isBusy(chatId))
        co_return;
    const ChatMessage &last = chat->messages.back();
    if (!last.toolTurnLimit && !last.spendLimit)
        co_return;
    select(chatId);
    GenerateOptions options;
    options.conversationId = chatId;
    options.continuing = true;
    options.title = chat->title;
    MessageBuilder build = [](const QString &, const MessageList &messages, const std::vector<Skill> &) {
        MessageList built = messages;
        if (built.empty())
            return built;
        ChatMessage resumed = built.back();
        resumed.toolTurnLimit.reset();
        resumed.spendLimit.reset();
        built.set(built.size() - 1, std::move(resumed));
        return built;
    };
    QCoro::Task<void> writing = generate(std::move(build), std::move(options));
    co_await writing;
}

QCoro::Task<void> ChatController::retry(QString chatId) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || chat->messages.empty() || state_->isBusy(chatId))
        co_return;
    select(chatId);
    const bool answering = chat->messages.back().role == ChatRole::user;
    if (!answering)
        forgetAgentSession(chatId);
    GenerateOptions options;
    options.conversationId = chatId;
    options.title = chat->title;
    MessageBuilder build = [answering](const QString &, const MessageList &messages, const std::vector<Skill> &) {
        const ChatMessage empty(ChatRole::model, QString());
        if (messages.empty())
            return messages;
        if (answering) {
            MessageList built = messages;
            built.push_back(empty);
            return built;
        }
        // The old reply becomes a stored version; the new, empty one is the last of the versions.
        const ChatMessage &old = messages.back();
        return messages.replacingFrom(messages.size() - 1, old.branchWith({old}, empty));
    };
    QCoro::Task<void> writing = generate(std::move(build), std::move(options));
    co_await writing;
}

std::optional<QString> ChatController::fork(const QString &chatId, qsizetype index, const QString &title) {
    const ConversationPtr source = conversation(chatId);
    if (!source || index < 0 || std::size_t(index) >= source->messages.size() || state_->isBusy(chatId))
        return std::nullopt;
    Conversation forked;
    forked.id = newChatId();
    forked.title = title;
    forked.updatedAt = services_.clock->now();
    for (qsizetype i = 0; i <= index; ++i)
        forked.messages.push_back(source->messages[std::size_t(i)].withoutBranches());
    forked.workingDirectory = source->workingDirectory;
    forked.worktree = source->worktree;
    forked.autoRunCommands = source->autoRunCommands;
    forked.acceptEdits = source->acceptEdits;
    forked.planMode = source->planMode;
    forked.model = source->model;
    forked.agent = source->agent;
    forked.agentOptions = source->agentOptions;
    forked.messagesLoaded = true;
    const QString id = forked.id;
    ChatState next = *state_;
    next.conversations.insert(next.conversations.begin(), std::make_shared<const Conversation>(std::move(forked)));
    setState(std::move(next));
    select(id);
    save();
    return id;
}

bool ChatController::takesEdit(const QString &chatId, qsizetype index) const {
    const ConversationPtr chat = conversation(chatId);
    return chat && index >= 0 && std::size_t(index) < chat->messages.size() && !state_->isBusy(chatId) &&
           chat->messages[std::size_t(index)].role == ChatRole::user;
}

QCoro::Task<void> ChatController::editMessage(QString chatId, qsizetype index, QString text) {
    if (!takesEdit(chatId, index))
        co_return;
    const ConversationPtr chat = conversation(chatId);
    const ChatMessage &old = chat->messages[std::size_t(index)];
    select(chatId);
    SendOptions options;
    options.attachments = old.attachments;
    options.conversationId = chatId;
    options.replacing = index;
    // A skill the old text invoked is invoked again by the new text or not at all.
    if (old.skillPrompt && !old.skillPrompt->contains(QStringLiteral("<skill name=")))
        options.prompt = old.skillPrompt;
    forgetAgentSession(chatId);
    QCoro::Task<void> sending = send(std::move(text), std::move(options));
    co_await sending;
}

}  // namespace pelto
