// Making, choosing and removing chats: the new-chat view, selecting, renaming, deleting, clearing,
// removing one exchange, chats started in the background, the coordinator chat, imported chats and
// the end of a chat's hook session.
#include "agent/permissions/path_access.h"
#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/chat_folders.h"
#include "features/project/project_models.h"
#include "shared/core/app_log.h"

namespace pelto {

// Changes the list of chats and the data kept beside it per chat id. Most methods copy *state_,
// edit the copy and hand it to setState, while a change to one existing chat goes through
// updateConversation with a function that returns the changed chat. Deleting first ends what runs
// for a chat, then takes it out of the state, saves, and last removes its folders and worktrees. A
// background chat gets its worktree first, then its place in the list, and then its reply is
// started without waiting for it.
std::optional<QString> ChatController::folderOf(const ConversationPtr &chat) const {
    // A null chat simply has no folder, which lets newChat pass the selection straight in.
    const std::optional<QString> folder = chat ? projectFolderOf(chat->workingDirectory) : std::nullopt;
    if (!folder || isChatFolder(folder))
        return std::nullopt;
    // A new chat starts in the project, not in another chat's worktree of it.
    if (chat->worktree)
        return movedFolder(*folder, chat->worktree->path, chat->worktree->repository).value_or(*folder);
    return folder;
}

void ChatController::newChat() {
    std::optional<QString> folder = folderOf(state_->selected());
    if (!folder)
        folder = state_->draftWorkingDirectory;
    // The recent folder is a fallback only while draftFolderChosen_ is false, so a draft whose
    // chosen folder is none keeps it that way.
    if (!folder && !draftFolderChosen_)
        folder = lastRecentFolder_;
    ChatState next = *state_;
    next.selectedId.reset();
    next.draftWorkingDirectory = folder;
    next.draftAutoRunCommands = newChatAutoRun_.value_or(false);
    next.draftAcceptEdits = false;
    next.draftPlanMode = false;
    next.draftModel.reset();
    setState(std::move(next));
    draftAgentChosen_ = false;
    applyDraftAgent();
}

void ChatController::newChatIn(std::optional<QString> folder) {
    // This has to come first: it sets the draft's folder itself and would overwrite the one given
    // here.
    newChat();
    setWorkingDirectory(std::move(folder));
}

// The selection is set before the messages are there; loading carries on after this returns.
// Passing nullopt clears the selection and loads nothing. The unread mark goes only when
// showsSelected() holds.
void ChatController::select(std::optional<QString> chatId) {
    ChatState next = *state_;
    next.selectedId = chatId;
    if (chatId && showsSelected())
        next.unreadIds = next.unreadIds.without(*chatId);
    setState(std::move(next));
    if (chatId) {
        QCoro::Task<void> loading = loadMessages(*chatId);
        Q_UNUSED(loading);
    }
}

void ChatController::rename(const QString &chatId, const QString &title) {
    const QString trimmed = title.trimmed();
    const ConversationPtr chat = conversation(chatId);
    // A blank or unchanged title leaves early, so nothing is updated or saved.
    if (!chat || trimmed.isEmpty() || chat->title == trimmed)
        return;
    updateConversation(chatId, [&trimmed](Conversation changed) {
        changed.title = trimmed;
        return changed;
    });
    save();
}

void ChatController::endSession(const QString &id, const QString &reason) {
    // The hooks run on their own; nothing waits for them.
    QCoro::Task<void> ending = endHookSession(id, reason);
    Q_UNUSED(ending);
}

// Takes its strings by value because endSession does not wait: the references it was given may be
// gone before this coroutine finishes.
QCoro::Task<void> ChatController::endHookSession(QString chatId, QString reason) {
    QCoro::Task<void> ending = hookSessions_.end(chatId, reason);
    co_await ending;
}

void ChatController::deleteChat(const QString &chatId) { deleteMany({chatId}); }

void ChatController::deleteMany(const QStringList &chatIds) {
    for (const QString &id : chatIds) {
        stop(id);
        endSession(id, QStringLiteral("other"));
        closeBackgroundAgents(id);
        uiErrors_.erase(id);
        previousAgentSessions_.erase(id);
        allowedApps_.erase(id);
    }
    // Copied only after the loop, since closeBackgroundAgents sets a new state for each chat. A
    // copy made earlier would bring the closed agents back.
    ChatState next = *state_;
    // Keeps the chats alive for the cleanup at the end, which needs them after they have left the
    // state.
    std::vector<ConversationPtr> removed;
    for (const ConversationPtr &chat : next.conversations)
        if (chatIds.contains(chat->id))
            removed.push_back(chat);
    std::erase_if(next.conversations, [&chatIds](const ConversationPtr &chat) { return chatIds.contains(chat->id); });
    if (next.selectedId && chatIds.contains(*next.selectedId))
        next.selectedId.reset();
    for (const QString &id : chatIds) {
        next.queuedMessages = next.queuedMessages.without(id);
        next.unreadIds = next.unreadIds.without(id);
    }
    setState(std::move(next));
    save();
    removeChatFolders(removed);
    removeUnusedWorktrees(removed);
}

void ChatController::deleteAll() {
    // The ids are collected first, so that stop is free to change runs_ without disturbing a loop
    // over it.
    std::vector<QString> running;
    for (const auto &[id, run] : runs_)
        running.push_back(id);
    for (const QString &id : running)
        stop(id);
    QCoro::Task<void> ending = hookSessions_.endAll(QStringLiteral("other"));
    Q_UNUSED(ending);
    // Collected first for a firm reason: closeBackgroundAgents erases from backgroundAgents_,
    // which would invalidate the iterator of a loop over it.
    std::vector<QString> withAgents;
    for (const auto &[id, agents] : backgroundAgents_)
        withAgents.push_back(id);
    for (const QString &id : withAgents)
        closeBackgroundAgents(id);
    uiErrors_.clear();
    previousAgentSessions_.clear();
    allowedApps_.clear();
    ChatState next = *state_;
    const std::vector<ConversationPtr> removed = next.conversations;
    next.conversations.clear();
    next.selectedId.reset();
    next.queuedMessages = {};
    next.unreadIds = {};
    setState(std::move(next));
    save();
    removeChatFolders(removed);
    removeUnusedWorktrees(removed);
}

// Empties the chat but keeps it in the list with its title and folder. The reply is stopped before
// the messages go, and queued messages are dropped too, so none is left to go out into the emptied
// chat.
void ChatController::clearMessages(const QString &chatId) {
    stop(chatId);
    endSession(chatId, QStringLiteral("clear"));
    closeBackgroundAgents(chatId);
    updateConversation(chatId, [](Conversation chat) {
        chat.messages = MessageList();
        chat.error.reset();
        // An outside agent starts a fresh session next time.
        forgetAgentSession(chat);
        return chat;
    });
    ChatState next = *state_;
    next.queuedMessages = next.queuedMessages.without(chatId);
    setState(std::move(next));
    save();
}

void ChatController::removeExchange(const QString &chatId, qsizetype index) {
    if (state_->isBusy(chatId))
        return;
    updateConversation(chatId, [index](Conversation chat) {
        const MessageList &messages = chat.messages;
        if (index >= 0 && std::size_t(index) < messages.size() && messages[std::size_t(index)].role == ChatRole::user) {
            // The exchange runs up to the next user message or the end of the list. For user,
            // model, user, model and index 0, end stops at 2, messages 2 and 3 are kept as the
            // tail, and they replace everything from 0 on.
            std::size_t end = std::size_t(index) + 1;
            while (end < messages.size() && messages[end].role != ChatRole::user)
                ++end;
            const std::vector<ChatMessage> after(messages.begin() + qsizetype(end), messages.end());
            chat.messages = messages.replacingFrom(std::size_t(index), after);
        }
        // Outside the check, so the error is cleared even when the index is out of range or points
        // at a reply.
        chat.error.reset();
        return chat;
    });
    save();
}

// Returns the new chat's id once the reply has been started, not when it is done. It gives nullopt
// if the worktree can't be made or the controller is gone after the wait.
QCoro::Task<std::optional<QString>> ChatController::startInBackground(BackgroundChat request) {
    const Lifetime alive = alive_;
    std::optional<QString> folder = request.folder;
    std::optional<ChatWorktree> worktree;
    if (request.useWorktree && folder) {
        try {
            QCoro::Task<CreatedChatWorktree> making = createChatWorktree(*services_.git, *folder, request.title);
            const CreatedChatWorktree created = co_await making;
            folder = created.workingDirectory;
            worktree = created.worktree;
        } catch (const WorktreeError &error) {
            appLog(QStringLiteral("Failed to make a worktree for \"") + request.title + QStringLiteral("\": ") +
                   error.message());
            co_return std::nullopt;
        }
        // The controller may have been destroyed during the co_await, so no member may be used
        // before this test.
        if (!*alive)
            co_return std::nullopt;
    }
    Conversation chat;
    chat.model = request.model;
    if (!request.model && services_.projectModels) {
        // Looked up by the folder that was asked for, because folder may by now be the worktree's
        // path. A model named in the request skips the project's choice altogether, its agent
        // included.
        if (const std::optional<ModelChoice> choice = services_.projectModels->value().choiceFor(request.folder)) {
            chat.model = choice->model;
            if (choice->agent) {
                chat.agent = choice->agent;
                // The project's own option values win over the agent's defaults.
                chat.agentOptions = agentDefaults(choice->agent);
                // The old entry is erased before the new one is added, so an option appears once.
                // Defaults a=1, b=2 with a project value a=3 end as b=2, a=3.
                for (const auto &[option, value] : choice->options) {
                    std::erase_if(chat.agentOptions, [&option](const auto &entry) { return entry.first == option; });
                    chat.agentOptions.emplace_back(option, value);
                }
            }
        }
    }
    chat.id = request.id.value_or(newChatId());
    chat.title = runtime::titleFrom(request.title);
    chat.updatedAt = services_.clock->now();
    chat.workingDirectory = folder;
    chat.worktree = worktree;
    chat.autoRunCommands = request.autoRunCommands;
    chat.acceptEdits = request.acceptEdits;
    chat.planMode = request.planMode;
    chat.scheduledTaskId = request.scheduledTaskId;
    // Copied before the chat is moved into the list below.
    const QString id = chat.id;
    ChatState next = *state_;
    // A request may bring its own id; a chat that already has it is replaced, not listed twice.
    std::erase_if(next.conversations, [&id](const ConversationPtr &each) { return each->id == id; });
    next.conversations.insert(next.conversations.begin(), std::make_shared<const Conversation>(std::move(chat)));
    setState(std::move(next));
    SendOptions options;
    options.attachments = std::move(request.attachments);
    options.conversationId = id;
    // The reply runs on its own; a failure of it shows in the chat.
    QCoro::Task<void> sending = send(request.prompt, std::move(options));
    Q_UNUSED(sending);
    co_return id;
}

QString ChatController::coordinator(const QString &title) {
    for (const ConversationPtr &chat : state_->conversations) {
        if (!chat->coordinator)
            continue;
        // Copied because chat refers into the state's list, which the update may replace. For the
        // same reason the loop is left right after the update and not continued.
        const QString id = chat->id;
        if (chat->title != title) {
            updateConversation(id, [&title](Conversation renamed) {
                renamed.title = title;
                return renamed;
            });
            save();
        }
        return id;
    }
    Conversation chat;
    chat.id = newChatId();
    chat.title = title;
    chat.updatedAt = services_.clock->now();
    chat.autoRunCommands = newChatAutoRun_.value_or(false);
    chat.coordinator = true;
    const QString id = chat.id;
    ChatState next = *state_;
    next.conversations.insert(next.conversations.begin(), std::make_shared<const Conversation>(std::move(chat)));
    setState(std::move(next));
    save();
    return id;
}

// An id that is already in the list leaves the existing chat as it is, even if the imported one
// differs. A new one goes to the front, marked unread and not selected.
void ChatController::importConversation(Conversation imported) {
    if (conversation(imported.id))
        return;
    const QString id = imported.id;
    ChatState next = *state_;
    next.conversations.insert(next.conversations.begin(), std::make_shared<const Conversation>(std::move(imported)));
    next.unreadIds = next.unreadIds.with(id);
    setState(std::move(next));
    save();
}

}  // namespace pelto
