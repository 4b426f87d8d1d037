// The toast for each kind of the chat controller's app-wide error, in both languages.

#include "app/home/error_toast_text.h"

#include <gtest/gtest.h>

#include "agent/llm/orchestration/model_config.h"
#include "agent/runtime/compaction.h"
#include "features/chat/conversation_load_error.h"
#include "features/chat/conversations_load_error.h"
#include "features/chat/conversations_save_error.h"
#include "features/git/chat_worktrees.h"
#include "features/git/git_error.h"
#include "l10n/app_localizations.h"

namespace pelto {
namespace {

TEST(ErrorToastText, EachKindInBothLanguages) {
    struct Case {
        std::shared_ptr<const AppError> error;
        QString english;
        QString chinese;
    };
    const std::vector<Case> cases = {
        {std::make_shared<WorktreeError>(QStringLiteral("/p"), std::nullopt),
         "/p isn't in a git repository, so the chat can't have a worktree of its own.",
         "/p 不在 git 儲存庫中，所以對話無法有自己的 worktree。"},
        {std::make_shared<WorktreeError>(QStringLiteral("/p"), GitError(QStringLiteral("Branch exists."))),
         "Couldn't make a worktree: Branch exists.", "無法建立 worktree：Branch exists."},
        {std::make_shared<ConversationsSaveError>(QStringLiteral("Disk full.")),
         "Couldn't save your chats, so recent changes may be lost if the app closes. Trying again shortly: Disk "
         "full.",
         "無法儲存你的對話，若 App 關閉，最近的變更可能會遺失。稍後會再試一次：Disk full."},
        {std::make_shared<ConversationsLoadError>(QStringLiteral("Bad index.")),
         "Couldn't read your saved chats: Bad index.", "無法讀取你儲存的對話：Bad index."},
        {std::make_shared<ConversationLoadError>(QStringLiteral("Bad file.")), "Couldn't open the chat: Bad file.",
         "無法開啟對話：Bad file."},
        {std::make_shared<runtime::CompactionError>(std::make_exception_ptr(AppError(QStringLiteral("Timed out.")))),
         "Couldn't summarize the conversation: Timed out.", "無法摘要這段對話：Timed out."},
        {std::make_shared<llm::MissingApiKeyError>(AiProvider::anthropic),
         "Add your " + providerInfo(AiProvider::anthropic).label + " API key in Settings first.",
         "請先在設定中新增 " + providerInfo(AiProvider::anthropic).label + " API 金鑰。"},
        {std::make_shared<AppError>(QStringLiteral("Something else.")), "Something else.", "Something else."},
    };
    for (const Case &c : cases) {
        AppLocalizations::setLanguage(AppLocalizations::Language::english);
        EXPECT_EQ(errorToastText(*c.error), c.english);
        AppLocalizations::setLanguage(AppLocalizations::Language::chinese);
        EXPECT_EQ(errorToastText(*c.error), c.chinese);
    }
    AppLocalizations::setLanguage(AppLocalizations::Language::english);
}

}  // namespace
}  // namespace pelto
