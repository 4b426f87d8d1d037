#include "features/chat/ui/composer/composer_chat_inputs.h"

#include "agent/tools/project_listing.h"
#include "features/chat/chat_controller.h"
#include "features/chat/tool_call_status.h"
#include "features/chat/ui/tool/tool_call_titles.h"
#include "l10n/app_localizations.h"
#include "shared/core/file_paths.h"

namespace pelto {

namespace {

// The box empties as soon as the message is taken; the reply runs on without the box waiting.
QCoro::Task<bool> sendWithoutWaiting(ChatController *chats, QString text, std::vector<Attachment> attachments) {
    SendOptions options;
    options.attachments = std::move(attachments);
    QCoro::Task<void> sending = chats->send(std::move(text), std::move(options));
    Q_UNUSED(sending);
    co_return true;
}

QCoro::Task<bool> queueBehindTheReply(ChatController *chats, QString text, std::vector<Attachment> attachments) {
    chats->queue(std::move(text), std::move(attachments));
    co_return true;
}

// The status of the call the chat's next answer goes to, as its card reads it; waiting for the
// user only while that very question is unanswered.
ToolCallStatus awaitedStatusOf(const ChatController &chats, const QString &chatId) {
    const std::shared_ptr<ToolApproval> approval = chats.pendingApproval(chatId);
    if (!approval)
        return {ToolCallStatus::Kind::cancelled, nullptr, std::nullopt};
    return toolCallStatusOf(approval->call(), CallActivity{true, std::nullopt, approval});
}

}  // namespace

QString approvalSummaryOf(const ToolCall &call, const std::optional<QString> &folder) {
    if (const std::optional<QString> file = toolCallFilePath(call))
        return tools::pathRelativeTo(folder, *file);
    const Json input = call.input();
    if (input.is_object() && input.contains("command") && input["command"].is_string())
        return input["command"].get<QString>();
    if (input.is_object() && input.contains("path") && input["path"].is_string())
        return tools::pathRelativeTo(folder, input["path"].get<QString>());
    return call.name();
}

ComposerInputs composerInputsOf(ChatController &chats) {
    const ChatState &state = chats.state();
    ChatController *held = &chats;
    ComposerInputs inputs;
    inputs.chatId = state.selectedId;
    inputs.busy = state.isBusy(state.selectedId);
    inputs.onSubmit = [held](QString text, std::vector<Attachment> attachments) {
        return sendWithoutWaiting(held, std::move(text), std::move(attachments));
    };
    inputs.onQueue = [held](QString text, std::vector<Attachment> attachments) {
        return queueBehindTheReply(held, std::move(text), std::move(attachments));
    };
    inputs.onStop = [held] { held->stop(); };
    inputs.queuedMessage = state.queuedMessage();
    inputs.onTakeQueued = [held] { return held->takeQueuedMessage(); };
    if (!inputs.busy)
        inputs.onSendQueuedNow = [held] {
            QCoro::Task<void> sending = held->sendQueuedMessage();
            Q_UNUSED(sending);
        };
    const ConversationPtr chat = state.selected();
    inputs.planMode = chat ? chat->planMode : state.draftPlanMode;
    inputs.autoRunCommands = chat ? chat->autoRunCommands : state.draftAutoRunCommands;
    inputs.acceptEdits = chat ? chat->acceptEdits : state.draftAcceptEdits;
    const std::optional<QString> id = state.selectedId;
    inputs.onPlanModeChanged = [held, id](bool on) { id ? held->setPlanMode(*id, on) : held->setSelectedPlanMode(on); };
    inputs.onAcceptEditsChanged = [held, id](bool on) {
        id ? held->setAcceptEdits(*id, on) : held->setSelectedAcceptEdits(on);
    };
    inputs.onAutoRunCommandsChanged = [held, id](bool on) {
        id ? held->setAutoRunCommands(*id, on) : held->setSelectedAutoRunCommands(on);
    };
    // The bar reads the waiting call's status, the value the call's card reads: it shows while the
    // call waits, names that call and answers that very question. An answer that comes once the
    // question has changed (a key pressed as the next call arrives) answers nothing rather than the
    // call the user has not seen.
    if (const ToolCallStatus waiting = id ? awaitedStatusOf(chats, *id) : ToolCallStatus{};
        id && waiting.kind == ToolCallStatus::Kind::waitingForConfirmation) {
        const std::weak_ptr<ToolApproval> asked = waiting.approval;
        inputs.onApprove = [held, chatId = *id, asked](bool allow) {
            const std::shared_ptr<ToolApproval> question = asked.lock();
            if (question && held->pendingApproval(chatId) == question)
                held->approveToolCall(allow, chatId);
        };
        inputs.awaitingCall = waiting.approval->call();
        inputs.approvalSummary = approvalSummaryOf(*inputs.awaitingCall, state.workingDirectory());
    }
    inputs.workingDirectory = state.workingDirectory();
    inputs.folder = inputs.workingDirectory;
    inputs.homeDirectory = homeDirectory();
    inputs.onWorkingDirectoryChanged = [held](const std::optional<QString> &folder) {
        held->setWorkingDirectory(folder);
    };
    inputs.worktree = state.worktree();
    if (!id) {
        inputs.onUseWorktreeChanged = [held](bool on) { held->setDraftUseWorktree(on); };
        inputs.onWorktreeBaseChanged = [held](std::optional<QString> branch) {
            held->setDraftWorktreeBase(std::move(branch));
        };
    }
    inputs.useWorktree = state.draftUseWorktree;
    inputs.worktreeBase = state.draftWorktreeBase;
    inputs.placeholder =
        id ? std::optional(AppLocalizations::current().composerReplyTo(QStringLiteral("Pelto"))) : std::nullopt;
    return inputs;
}

}  // namespace pelto
