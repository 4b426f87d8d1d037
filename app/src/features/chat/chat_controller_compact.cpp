// Summarizing a chat's earlier messages when the user asks for it, from the context meter, the
// session panel or the top bar's menu. It runs as the chat's one run, so `stop` ends it as it ends a
// reply, and a message the user queued while it ran goes out once the summary is in place.
#include "agent/llm/orchestration/model_config.h"
#include "agent/permissions/path_access.h"
#include "agent/runtime/compaction.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controller_run.h"
#include "features/chat/reply_tool_sources.h"

namespace pelto {

QCoro::Task<void> ChatController::compact(std::optional<QString> chatId) {
    const Lifetime alive = alive_;
    const std::optional<QString> target = idOr(chatId);
    if (!target || state_->isBusy(target))
        co_return;
    const QString id = *target;
    ConversationPtr chat = conversation(id);
    if (!chat)
        co_return;

    QCoro::Task<ModelSetup> reading = modelSetup(chat->model);
    ModelSetup setup = co_await reading;
    if (!*alive || state_->isBusy(id))
        co_return;
    chat = conversation(id);
    if (!chat)
        co_return;
    if (!setup.usable) {
        ChatState next = *state_;
        next.error = std::make_shared<llm::MissingApiKeyError>(setup.settings.provider);
        setState(std::move(next));
        co_return;
    }

    const auto run = std::make_shared<Run>();
    runs_[id] = run;
    // A send that started meanwhile took the chat's run: this summary is no longer the chat's.
    const auto ours = [this, &alive, &run, &id] {
        const auto registered = runs_.find(id);
        return *alive && registered != runs_.end() && registered->second == run;
    };

    const std::optional<QString> projectFolder = projectFolderOf(chat->workingDirectory);
    const bool hasFiles = readReplyTools(*services_.tools, setup.settings, chat->planMode, chat->coordinator).hasFiles;
    if (projectFolder && hasFiles && services_.agentHooks) {
        QCoro::Task<QList<hooks::AgentHook>> loading = allowedHooks(services_.agentHooks, *projectFolder);
        QList<hooks::AgentHook> allowed = co_await loading;
        const std::shared_ptr<const hooks::ReplyHooks> replyHooks =
            *alive ? replyHooksFor(id, std::move(allowed), projectFolder, setup.instance, setup.settings) : nullptr;
        if (replyHooks && replyHooks->has(hooks::HookEvent::preCompact)) {
            QCoro::Task<hooks::HookOutcome> announcing = replyHooks->beforeCompact(QStringLiteral("manual"));
            co_await announcing;
        }
        if (!ours() || run->cancel->isCancelled()) {
            if (ours())
                finish(id);
            co_return;
        }
    }

    std::exception_ptr failure;
    try {
        QCoro::Task<bool> summarizing = summarize(id, setup.instance, run->cancel, setup.model, setup.settings);
        co_await summarizing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ours())
        co_return;
    if (run->cancel->isCancelled()) {
        finish(id);
        co_return;
    }
    if (failure) {
        ChatState next = *state_;
        next.error = std::make_shared<runtime::CompactionError>(failure);
        setState(std::move(next));
        finish(id);
        co_return;
    }
    finish(id, true);
}

}  // namespace pelto
