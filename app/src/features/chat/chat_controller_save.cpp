// Reading the chat list at start and saving: every change hands the whole list to the store, one
// write at a time, the newest list winning; a failed write shows once and is tried again later.
#include <algorithm>
#include <qcoro/qcorosignal.h>

#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/conversation_load_error.h"
#include "features/chat/conversations_load_error.h"
#include "features/chat/conversations_save_error.h"
#include "features/chat/message_tail.h"
#include "shared/core/app_log.h"

namespace pelto {

namespace {

constexpr std::chrono::seconds kSaveRetry{10};

// Rethrows the stored exception to learn its type, as an exception_ptr can't be inspected
// otherwise. It must not be null. AppError is caught first so that its own message is used rather
// than what().
QString sentenceOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace

// Reads the stored chats and merges them into the state. Two flags come out of it: listSettled_ is
// set on success and failure alike and lets loaded() return, while listAccepted_ is set on success
// alone and lets save() remove the files of missing chats.
QCoro::Task<void> ChatController::loadChatList() {
    // A copy held by the coroutine itself: the controller may be destroyed during the wait, and
    // then the member alive_ could no longer be read.
    const Lifetime alive = alive_;
    std::vector<ConversationPtr> read;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::vector<ConversationPtr>> loading = services_.store->load();
        read = co_await loading;
    } catch (...) {
        failure = sentenceOf(std::current_exception());
    }
    if (!*alive)
        co_return;
    listSettled_ = true;
    if (failure) {
        // Saves go on, but without the list they can't tell a removed chat from one never read.
        appLog(QStringLiteral("Failed to read the chat list: ") + *failure);
        // The state is copied after the wait, never before it, so that changes made meanwhile are
        // not undone.
        ChatState next = *state_;
        next.error = std::make_shared<ConversationsLoadError>(*failure);
        setState(std::move(next));
        emit chatListSettled();
        co_return;
    }
    // Newest first; chats with equal times keep the order in which the store gave them.
    std::stable_sort(read.begin(), read.end(),
                     [](const ConversationPtr &a, const ConversationPtr &b) { return a->updatedAt > b->updatedAt; });
    ChatState next = *state_;
    // A chat that came into the state during the read keeps its form there and its place ahead of
    // the stored ones; the stored copy with the same id is dropped.
    QSet<QString> present;
    for (const ConversationPtr &chat : next.conversations)
        present.insert(chat->id);
    for (ConversationPtr &chat : read)
        if (!present.contains(chat->id))
            next.conversations.push_back(std::move(chat));
    setState(std::move(next));
    // Set after the merge, since from here on a chat absent from the state really was removed.
    listAccepted_ = true;
    emit chatListSettled();
}

QCoro::Task<void> ChatController::loadMessages(QString chatId) {
    const Lifetime alive = alive_;
    const ConversationPtr chat = conversation(chatId);
    if (!chat || chat->messagesLoaded)
        co_return;
    // A read already under way is shared by the store, so this caller too waits for the messages.
    ConversationPtr read;
    std::optional<QString> failure;
    try {
        QCoro::Task<ConversationPtr> reading = services_.store->loadMessages(chat);
        read = co_await reading;
    } catch (...) {
        failure = sentenceOf(std::current_exception());
    }
    if (!*alive)
        co_return;
    if (failure) {
        appLog(QStringLiteral("Failed to read conversation ") + chatId + QStringLiteral(": ") + *failure);
        ChatState next = *state_;
        next.error = std::make_shared<ConversationLoadError>(*failure);
        // The selection goes only if it is still this chat; one the user picked during the read
        // stays.
        if (next.selectedId == chatId)
            next.selectedId.reset();
        setState(std::move(next));
        co_return;
    }
    updateConversation(chatId, [&read](Conversation listed) {
        // Checked again after the wait: another caller may have filled the chat in, and it may
        // have gained messages since.
        if (listed.messagesLoaded)
            return listed;
        listed.messages = read->messages;
        listed.unreadableMessages = read->unreadableMessages;
        listed.messagesLoaded = true;
        return listed;
    });
}

QCoro::Task<void> ChatController::loaded() {
    // The flag decides and the signal only wakes the wait, so a call made after the list settled
    // returns at once.
    while (!listSettled_) {
        auto settling = qCoro(this, &ChatController::chatListSettled);
        co_await settling;
    }
}

QCoro::Task<void> ChatController::saved() {
    QCoro::Task<void> settling = saves_->settled();
    co_await settling;
}

// The chat as it goes to the store: without an empty reply at its end, unless that reply is still
// marked as being written. A chat whose messages were not read passes through unchanged.
ConversationPtr ChatController::savedForm(const ConversationPtr &chat) {
    if (!chat->messagesLoaded || chat->messages.empty())
        return chat;
    const ChatMessage &last = chat->messages.back();
    // A reply cut off while writing is kept as it is, so it can be taken up after a restart.
    if (!isEmptyReply(last) || (last.interruption && !last.interruption->error))
        return chat;
    // Keyed by id but valid for this very object only; an unchanged chat gives the same trimmed
    // object at each save instead of a new copy.
    const auto known = savedForms_.find(chat->id);
    if (known != savedForms_.end() && known->second.first == chat)
        return known->second.second;
    Conversation trimmed = *chat;
    trimmed.messages = throughLast(trimmed.messages, runtime::withoutEmptyReply);
    auto form = std::make_shared<const Conversation>(std::move(trimmed));
    savedForms_[chat->id] = {chat, form};
    return form;
}

void ChatController::save() {
    // This save takes the place of a waiting retry.
    saveRetry_.reset();
    std::vector<ConversationPtr> list;
    list.reserve(state_->conversations.size());
    for (const ConversationPtr &chat : state_->conversations)
        list.push_back(savedForm(chat));
    // Drops the trimmed copies of chats that are no longer in the state.
    std::erase_if(savedForms_, [this](const auto &entry) { return !conversation(entry.first); });
    saves_->save(std::move(list), listAccepted_ ? MissingChats::remove : MissingChats::keep);
}

void ChatController::saveFailed(const QString &error) {
    if (!*alive_)
        return;
    // Only the first failure of a run sets the error; later ones just arrange another try.
    if (!saveFailed_) {
        ChatState next = *state_;
        next.error = std::make_shared<ConversationsSaveError>(error);
        setState(std::move(next));
    }
    saveFailed_ = true;
    if (saveRetry_)
        return;
    saveRetry_ = services_.clock->after(kSaveRetry, [this, alive = alive_] {
        if (!*alive)
            return;
        // Cleared before saving, or a new failure would find a retry still set and arrange none.
        saveRetry_.reset();
        save();
    });
}

}  // namespace pelto
