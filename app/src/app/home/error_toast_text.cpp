#include "app/home/error_toast_text.h"

#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/compaction.h"
#include "features/chat/conversation_load_error.h"
#include "features/chat/conversations_load_error.h"
#include "features/chat/conversations_save_error.h"
#include "features/git/chat_worktrees.h"
#include "l10n/app_localizations.h"

namespace pelto {

QString errorToastText(const AppError &error) {
    const AppLocalizations &texts = AppLocalizations::current();
    if (const auto *worktree = dynamic_cast<const WorktreeError *>(&error))
        return worktree->cause() ? texts.worktreeNotMade(worktree->cause()->message())
                                 : texts.worktreeNotInRepository(worktree->folder());
    if (const auto *save = dynamic_cast<const ConversationsSaveError *>(&error))
        return texts.chatsNotSaved(save->cause());
    if (const auto *list = dynamic_cast<const ConversationsLoadError *>(&error))
        return texts.chatsNotRead(list->cause());
    if (const auto *chat = dynamic_cast<const ConversationLoadError *>(&error))
        return texts.chatNotOpened(chat->cause());
    // Its message is the failure's own sentence.
    if (dynamic_cast<const runtime::CompactionError *>(&error))
        return texts.conversationNotSummarized(error.message());
    if (const auto *key = dynamic_cast<const llm::MissingApiKeyError *>(&error))
        return texts.addApiKeyFirst(providerInfo(key->provider()).label);
    return error.message();
}

}  // namespace pelto
