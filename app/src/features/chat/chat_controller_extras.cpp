// What the reply writers share beyond the reply itself: a new chat's written title, the summary
// that shortens a long chat, what a chat has cost so far, the Stop hooks that may keep the agent
// working, and a new chat's own worktree.
#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/compaction.h"
#include "agent/runtime/context_estimate.h"
#include "agent/runtime/conversation_title.h"
#include "agent/runtime/reply_history.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/side_model.h"
#include "shared/core/app_log.h"
#include "shared/models/usage_sum.h"

namespace pelto {

namespace {

// Handed to the side model as 60000 milliseconds.
constexpr std::chrono::seconds kTitleTimeout{60};

}  // namespace

// Replaces the chat's provisional title with one a model writes. `title` is the name the chat is
// expected to still have when the answer arrives. A failure is only logged and never reaches the
// chat's state, since the chat works without a written title.
QCoro::Task<void> ChatController::nameConversation(QString id, QString title, std::optional<AiSettings> settings) {
    const Lifetime alive = alive_;
    try {
        SideModelWish wish;
        if (settings) {
            wish.provider = settings->provider;
            // While the given settings use the provider the app is set to, the title model comes
            // from the genkit service. For another provider it is worked out from the settings
            // passed in.
            wish.model = services_.aiSettings->settings().provider == settings->provider
                             ? services_.genkit->titleModel()
                             : llm::titleModelFor(*settings);
            wish.configFor = [](AiProvider provider) { return runtime::titleModelConfig(provider); };
        }
        const std::optional<SideModel> side =
            sideModelFor(*services_.genkit, *services_.apiKeys, *services_.aiSettings, wish);
        if (!side)
            co_return;
        const ConversationPtr chat = conversation(id);
        // At most the first two messages are used, normally the opening question and its answer. A
        // chat that is gone gives an empty list.
        const std::vector<ChatMessage> opening = chat ? chat->messages.first(2).toVector() : std::vector<ChatMessage>{};
        runtime::TitleAsk ask = [side](QString prompt) {
            SideQuestion question;
            question.timeout = std::chrono::milliseconds(kTitleTimeout);
            return side->ask(std::move(prompt), std::move(question));
        };
        QCoro::Task<std::optional<QString>> asking = runtime::writeConversationTitle(std::move(ask), opening);
        const std::optional<QString> written = co_await asking;
        if (!*alive || !written)
            co_return;
        // A title the user gave meanwhile is theirs to keep.
        const ConversationPtr now = conversation(id);
        // If `title` was "Fix the build" and the chat is called "CI" by now, the written title is
        // dropped. The chat is looked up again because it may have changed or gone during the
        // wait.
        if (!now || now->title != title)
            co_return;
        updateConversation(id, [&written](Conversation named) {
            named.title = *written;
            return named;
        });
        save();
    } catch (...) {
        appLog(QStringLiteral("Failed to name the conversation: ") + runtime::replyErrorText(std::current_exception()));
    }
}

// Returns true only when a summary was written and applied. False means there was nothing to
// summarize, it was cancelled, or the controller is gone; a failing model throws to the caller.
// `compact()` ignores the value and checks the cancel token itself.
QCoro::Task<bool> ChatController::summarize(QString id, std::shared_ptr<genkit::Genkit> instance,
                                            std::shared_ptr<llm::CancelToken> cancel, genkit::ModelReference model,
                                            AiSettings settings) {
    const Lifetime alive = alive_;
    const ConversationPtr chat = conversation(id);
    const std::vector<ChatMessage> messages = chat ? chat->messages.toVector() : std::vector<ChatMessage>{};
    // Checked before the mark is set, so a chat with nothing to summarize never shows as
    // compacting.
    if (!runtime::compactionBoundary(messages))
        co_return false;
    const auto markCompacting = [this, &id](bool compacting) {
        ChatState next = *state_;
        next.compactingIds = compacting ? next.compactingIds.with(id) : next.compactingIds.without(id);
        setState(std::move(next));
    };
    // From here on each way out clears the mark again, unless the controller is gone. A mark left
    // behind would keep the chat busy.
    markCompacting(true);
    std::optional<runtime::BoundarySummary> summary;
    try {
        QCoro::Task<std::optional<runtime::BoundarySummary>> asking =
            runtime::summarizeBeforeLastQuestion(messages, instance, cancel, model, settings);
        summary = co_await asking;
    } catch (...) {
        // The controller may have been destroyed during the wait, and clearing the mark would then
        // touch its freed state. The exception is passed on either way.
        if (*alive)
            markCompacting(false);
        throw;
    }
    if (!*alive)
        co_return false;
    // A summary that arrives after the user pressed stop is thrown away as well.
    if (!summary || cancel->isCancelled()) {
        markCompacting(false);
        co_return false;
    }
    const std::size_t boundary = std::size_t(summary->boundary);
    // The boundary is an index into the messages copied before the wait, while `held` is the list
    // as it is now. If the boundary is 2 and only two messages are left, the size check fails and
    // the list stays as it is.
    updateMessages(id, [&summary, boundary](MessageList held) {
        if (boundary < held.size())
            held.set(boundary, runtime::withContextSummary({held[boundary]}, 0, summary->summary).front());
        return held;
    });
    save();
    markCompacting(false);
    co_return true;
}

// The cost of the messages held, and with `draft` also of the reply still being written: the draft
// is applied to the last message of a local copy, so the chat itself does not change. An empty or
// missing chat and an unknown cost both give 0.
double ChatController::costOf(const QString &id, const AiSettings &settings, runtime::ReplyDraft *draft) const {
    const ConversationPtr chat = conversation(id);
    if (!chat || chat->messages.empty())
        return 0;
    MessageList messages = chat->messages;
    if (draft)
        messages.set(messages.size() - 1, draft->applyTo(messages.back()));
    return usageOf(messages, &settings).cost.value_or(0);
}

QCoro::Task<void> ChatController::runStopHooks(QString id, std::shared_ptr<const hooks::ReplyHooks> replyHooks,
                                               std::vector<ChatMessage> sent, std::shared_ptr<Run> run) {
    const Lifetime alive = alive_;
    // Put in front of the feedback queued below and looked for in the question of the next round,
    // so both uses need the same text.
    const QString feedbackMark = QStringLiteral("Stop hook feedback:");
    const auto lastQuestion = std::find_if(sent.rbegin(), sent.rend(),
                                           [](const ChatMessage &message) { return message.role == ChatRole::user; });
    // True when the question just answered was itself written by a Stop hook. The hooks are told,
    // so that they can let the agent stop instead of sending it on again and again.
    const bool hookActive = lastQuestion != sent.rend() && lastQuestion->text.startsWith(feedbackMark);
    const ConversationPtr chat = conversation(id);
    const std::optional<QString> lastAnswer =
        chat && !chat->messages.empty() ? std::optional<QString>(chat->messages.back().text) : std::nullopt;
    QCoro::Task<hooks::HookOutcome> asking = replyHooks->atStop(hookActive, lastAnswer);
    const hooks::HookOutcome outcome = co_await asking;
    // If the run was stopped or replaced while the hooks were working, their feedback no longer
    // belongs to anything and is dropped.
    if (!*alive || !isActive(run))
        co_return;
    const bool blocks = outcome.decision == hooks::HookDecision::block;
    if (!blocks && !outcome.context)
        co_return;
    // A blocking hook's reason comes first, then its context. A hook that does not block counts
    // only through its context, even if it also gave a reason. Blocking with neither falls back on
    // the fixed sentence below.
    const std::optional<QString> feedback = blocks && outcome.reason ? outcome.reason : outcome.context;
    queue(feedbackMark + QStringLiteral("\n\n") + feedback.value_or(QStringLiteral("A Stop hook asked to carry on.")),
          {}, id);
}

// Returns nothing when the worktree can't be made, and puts the error in the state for the user.
// Only a WorktreeError is handled this way; other exceptions reach the caller.
QCoro::Task<std::optional<CreatedChatWorktree>> ChatController::newChatWorktree(QString folder, QString title) {
    const Lifetime alive = alive_;
    // Read before the wait, so choosing another base while the worktree is being made does not
    // affect this one.
    const std::optional<QString> base = state_->draftWorktreeBase;
    try {
        QCoro::Task<CreatedChatWorktree> making = createChatWorktree(*services_.git, folder, title, base);
        CreatedChatWorktree created = co_await making;
        co_return created;
    } catch (const WorktreeError &error) {
        if (*alive) {
            ChatState next = *state_;
            next.error = std::make_shared<WorktreeError>(error);
            setState(std::move(next));
        }
    }
    co_return std::nullopt;
}

}  // namespace pelto
