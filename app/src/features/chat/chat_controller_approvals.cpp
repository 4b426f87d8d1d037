// The user's yes or no on a reply's tool calls, and where each call stands.
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"

namespace pelto {

QCoro::Task<bool> ChatController::askApproval(QString id, ToolCall call) {
    const Lifetime alive = alive_;
    // One question per chat: an older one still open is answered no.
    if (const auto earlier = approvals_.find(id); earlier != approvals_.end()) {
        const std::shared_ptr<ToolApproval> open = earlier->second;
        approvals_.erase(earlier);
        open->answer(false);
    }
    auto approval = std::make_shared<ToolApproval>(std::move(call));
    approvals_[id] = approval;
    ChatState next = *state_;
    next.awaitingApprovalIds = next.awaitingApprovalIds.with(id);
    setState(std::move(next));
    if (const auto draft = drafts_.find(id); draft != drafts_.end())
        draft->second->flush();
    touchLastEntry(id);
    save();
    QCoro::Task<bool> answering = approval->answered();
    const bool yes = co_await answering;
    if (*alive) {
        if (const auto open = approvals_.find(id); open != approvals_.end() && open->second == approval)
            approvals_.erase(open);
        if (!approvals_.contains(id)) {
            ChatState after = *state_;
            after.awaitingApprovalIds = after.awaitingApprovalIds.without(id);
            setState(std::move(after));
        }
        touchLastEntry(id);
    }
    co_return yes;
}

void ChatController::approveToolCall(bool yes, std::optional<QString> chatId) {
    const std::optional<QString> id = chatId ? chatId : state_->selectedId;
    if (!id)
        return;
    const auto open = approvals_.find(*id);
    if (open == approvals_.end())
        return;
    const std::shared_ptr<ToolApproval> approval = open->second;
    approvals_.erase(open);
    const ToolCall &call = approval->call();
    if (yes && call.hasName() && call.name() == u"computer") {
        const Json input = call.input();
        if (input.is_object() && input.contains("app") && input["app"].is_string())
            allowedApps_[*id].insert(input["app"].get<QString>().toLower());
    }
    ChatState next = *state_;
    next.awaitingApprovalIds = next.awaitingApprovalIds.without(*id);
    setState(std::move(next));
    approval->answer(yes);
}

std::shared_ptr<ToolApproval> ChatController::pendingApproval(const QString &chatId) const {
    const auto open = approvals_.find(chatId);
    return open == approvals_.end() ? nullptr : open->second;
}

ToolCallStatus ChatController::toolCallStatus(const QString &chatId, qsizetype message, qsizetype call) const {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || message < 0 || std::size_t(message) >= chat->messages.size())
        return {ToolCallStatus::Kind::cancelled, nullptr, std::nullopt};
    const ChatMessage &held = chat->messages[std::size_t(message)];
    if (call < 0 || std::size_t(call) >= held.toolCalls.size())
        return {ToolCallStatus::Kind::cancelled, nullptr, std::nullopt};
    CallActivity activity;
    activity.replyRunning = std::size_t(message) + 1 == chat->messages.size() && runs_.contains(chatId) &&
                            state_->generatingIds.contains(chatId);
    if (const auto round = roundsRunning_.find(chatId); round != roundsRunning_.end())
        activity.roundRunning = round->second;
    activity.approval = pendingApproval(chatId);
    return toolCallStatusOf(held.toolCalls[std::size_t(call)], activity);
}

void ChatController::touchLastEntry(const QString &id) {
    // A call's status changed without its message: its card is laid out again all the same.
    const ConversationPtr chat = conversation(id);
    if (chat && chat->messagesLoaded && !chat->messages.empty())
        emit entryUpdated(id, qsizetype(chat->messages.size()) - 1);
}

}  // namespace pelto
