// The user's yes or no on a reply's tool calls, what an answer allows besides the one call, and
// where each call stands.
#include "agent/permissions/allow_rules_file.h"
#include "agent/runtime/tool_permissions.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "shared/core/app_log.h"

namespace pelto {

// Suspends the reply until the user answers, and returns that answer. The question is shown,
// flushed into the chat and saved before the wait begins.
QCoro::Task<bool> ChatController::askApproval(QString id, ToolCall call) {
    // The controller may be gone when the answer comes, so this copy, held by the coroutine, is
    // checked before any member is touched again.
    const Lifetime alive = alive_;
    const std::shared_ptr<ToolApproval> approval = approvals_.ask(id, std::move(call));
    showApprovals(id);
    // The waiting call shows in the transcript and is on disk: after a crash it reloads unanswered.
    if (const auto draft = drafts_.find(id); draft != drafts_.end())
        draft->second->flush();
    touchLastEntry(id);
    save();
    QCoro::Task<bool> answering = approval->answered();
    const bool yes = co_await answering;
    if (*alive) {
        // approveToolCall has usually taken the question out by now, and a newer one may stand in
        // its place. Only this coroutine's own question may be removed here.
        if (approvals_.pending(id) == approval)
            approvals_.take(id);
        showApprovals(id);
        touchLastEntry(id);
    }
    co_return yes;
}

// Derives both approval fields of the state from approvals_, so it has to run after each change
// there, or the state would go on showing an answered question.
void ChatController::showApprovals(const QString &id) {
    const std::optional<QString> agent = approvals_.nextBackgroundAgent(id);
    ChatState next = *state_;
    next.awaitingApprovalIds =
        approvals_.waits(id) ? next.awaitingApprovalIds.with(id) : next.awaitingApprovalIds.without(id);
    next.backgroundApprovals = agent ? next.backgroundApprovals.with(id, *agent) : next.backgroundApprovals.without(id);
    setState(std::move(next));
}

// Answers the question that is next in line for the chat, the selected one if no id is given. A
// second click finds nothing waiting and does nothing.
void ChatController::approveToolCall(bool yes, std::optional<QString> chatId) {
    const std::optional<QString> id = idOr(chatId);
    if (!id || !state_->awaitingApprovalIds.contains(*id))
        return;
    // Once taken out, the question can be answered only through this pointer; returning without an
    // answer would leave its asker suspended.
    const std::shared_ptr<ToolApproval> answered = approvals_.takeNext(*id);
    if (!answered)
        return;
    const ToolCall &call = answered->call();
    // A yes to the computer tool also covers its app for this chat, kept in lower case so that
    // later lookups need not depend on the spelling.
    if (yes && call.hasName() && call.name() == u"computer")
        if (const std::optional<QString> app = runtime::computerAppOf(call.input()))
            allowedApps_[*id].insert(app->toLower());
    // The state drops the question, or moves on to the next, before the answer lets the asker
    // continue.
    showApprovals(*id);
    answered->answer(yes);
}

// The next question may be a background agent's: those follow once the chat's own agent has none
// waiting.
std::shared_ptr<ToolApproval> ChatController::pendingApproval(const QString &chatId) const {
    return approvals_.next(chatId);
}

std::optional<ToolCall> ChatController::awaitingCall(const QString &chatId) const {
    const std::shared_ptr<ToolApproval> approval = pendingApproval(chatId);
    return approval ? std::optional<ToolCall>(approval->call()) : std::nullopt;
}

// The kind of the waiting call decides which setting goes on: accepting edits for a file change,
// running commands unasked for anything else. It is set before the answer, so it already holds
// when the reply goes on.
void ChatController::allowAllToolCalls(std::optional<QString> chatId) {
    const std::optional<QString> id = idOr(chatId);
    if (!id)
        return;
    const std::optional<ToolCall> call = awaitingCall(*id);
    if (call && call->hasName() && runtime::isFileChangeTool(call->name()))
        setAcceptEdits(*id, true);
    else
        setAutoRunCommands(*id, true);
    approveToolCall(true, *id);
}

// Approves the call at once and writes the rule afterwards, so the reply does not wait for the
// disk. Without a rule or a folder only this one call is allowed. If writing fails, that is logged
// and the rule still holds in memory.
QCoro::Task<void> ChatController::allowToolCallsLikeIt() {
    const std::optional<QString> id = state_->selectedId;
    if (!id)
        co_return;
    // Read before approveToolCall, which takes the question out of the queue.
    const std::optional<ToolCall> call = awaitingCall(*id);
    const ConversationPtr chat = conversation(*id);
    const std::optional<QString> folder = chat ? chat->workingDirectory : std::nullopt;
    const std::optional<QString> rule = call ? runtime::ToolPermissions::allowRuleFor(*call) : std::nullopt;
    // In force before the answer, so the reply's next such call already passes.
    if (rule && folder)
        allowRules_[*folder].insert(*rule);
    approveToolCall(true, *id);
    if (!rule || !folder)
        co_return;
    try {
        if (services_.preferences) {
            // Stays in the coroutine's frame until the awaited grant has finished with it.
            permissions::ProjectRuleApprovals approvals(services_.preferences);
            QCoro::Task<void> writing = permissions::grantProjectAllowRule(*folder, *rule, approvals);
            co_await writing;
        } else {
            QCoro::Task<void> writing = permissions::addProjectAllowRule(*folder, *rule);
            co_await writing;
        }
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to save the rule ") + *rule + QStringLiteral(": ") +
               QString::fromUtf8(error.what()));
    }
}

// The app's name is read while the call still waits; after the answer, awaitingCall would give the
// next question or none.
QCoro::Task<void> ChatController::allowComputerApp() {
    const std::optional<QString> id = state_->selectedId;
    if (!id)
        co_return;
    const std::optional<ToolCall> call = awaitingCall(*id);
    const std::optional<QString> app = call ? runtime::computerAppOf(call->input()) : std::nullopt;
    approveToolCall(true, *id);
    if (!app)
        co_return;
    QCoro::Task<void> keeping = services_.aiSettings->setComputerUseApp(*app);
    co_await keeping;
}

// The rule leaves memory first, so it stops applying even while the file is still being rewritten.
// Rules are keyed by folder, so this reaches each chat that works there.
QCoro::Task<void> ChatController::removeAllowRule(QString folder, QString rule) {
    if (const auto rules = allowRules_.find(folder); rules != allowRules_.end())
        rules->second.remove(rule);
    QCoro::Task<void> removing = permissions::removeProjectAllowRule(folder, rule);
    co_await removing;
}

// An unknown chat or an index out of range gives a cancelled status instead of an error. Negative
// indexes are turned away before the cast to an unsigned type.
ToolCallStatus ChatController::toolCallStatus(const QString &chatId, qsizetype message, qsizetype call) const {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || message < 0 || std::size_t(message) >= chat->messages.size())
        return {ToolCallStatus::Kind::cancelled, nullptr, std::nullopt};
    const ChatMessage &held = chat->messages[std::size_t(message)];
    if (call < 0 || std::size_t(call) >= held.toolCalls.size())
        return {ToolCallStatus::Kind::cancelled, nullptr, std::nullopt};
    CallActivity activity;
    // Only the last message can belong to a running reply: with four messages that is index 3,
    // since 3 + 1 == 4. Calls in earlier messages are judged as not running.
    activity.replyRunning = std::size_t(message) + 1 == chat->messages.size() && runs_.contains(chatId) &&
                            state_->generatingIds.contains(chatId);
    if (const auto round = roundsRunning_.find(chatId); round != roundsRunning_.end())
        activity.roundRunning = round->second;
    activity.approval = approvals_.pending(chatId);
    return toolCallStatusOf(held.toolCalls[std::size_t(call)], activity);
}

void ChatController::touchLastEntry(const QString &id) {
    // A call's status changed without its message: its card is laid out again all the same.
    const ConversationPtr chat = conversation(id);
    if (chat && chat->messagesLoaded && !chat->messages.empty())
        emit entryUpdated(id, qsizetype(chat->messages.size()) - 1);
}

}  // namespace pelto
