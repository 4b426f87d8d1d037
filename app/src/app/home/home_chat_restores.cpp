// The page's chat actions that put files back: a reply's restore and the edit of an earlier
// message, each after the restore dialog.

#include "app/home/home_chat_actions.h"

#include "features/chat/chat_controller.h"
#include "features/chat/restore_refused_error.h"
#include "features/chat/ui/dialogs/restore_files_dialog.h"
#include "l10n/chat_action_texts.h"
#include "shared/core/file_system_error.h"
#include "shared/widgets/toast.h"

namespace pelto {

QCoro::Task<bool> HomeChatActions::confirmRestore(QString chatId, qsizetype index, std::vector<FileSnapshot> files,
                                                  bool checkpoint, bool andSend, QSet<QString> *fromGitHistory) {
    const QPointer<HomeChatActions> self(this);
    ChatController &chats = chats_;
    QCoro::Task<QSet<QString>> editing = chats.filesEditedOutside(chatId, files);
    const QSet<QString> edited = co_await editing;
    if (!self || !page_)
        co_return false;
    QCoro::Task<QSet<QString>> fromGit = chats.filesFromGitHistory(chatId, index, files, edited);
    const QSet<QString> kept = co_await fromGit;
    if (!self || !page_)
        co_return false;
    *fromGitHistory = kept;
    RestoreFilesDialogFields fields;
    fields.files = std::move(files);
    fields.checkpoint = checkpoint;
    fields.editedOutside = edited;
    fields.fromGitHistory = kept;
    fields.andSend = andSend;
    fields.folder = chats.state().workingDirectory();
    QCoro::Task<bool> asking = RestoreFilesDialog::askFollowing(page_, chats, chatId, std::move(fields));
    const bool confirmed = co_await asking;
    co_return confirmed &&self &&page_ && page_->isVisible();
}

void HomeChatActions::restoreFailed(const std::exception &failure) {
    if (!page_)
        return;
    // A refusal wrote nothing and says why in a sentence of its own.
    if (const auto *refused = dynamic_cast<const RestoreRefusedError *>(&failure)) {
        showToast(page_, refused->message());
        return;
    }
    // The system's own words where the failure carries them.
    const auto *disk = dynamic_cast<const FileSystemError *>(&failure);
    const QString message = disk && !disk->reason().isEmpty() ? disk->reason() : QString::fromUtf8(failure.what());
    showToast(page_, ChatActionTexts::current().restoreFailed(message));
}

bool HomeChatActions::editTaken(const QString &chatId, qsizetype index) {
    if (chats_.takesEdit(chatId, index))
        return true;
    if (page_ && chats_.state().isBusy(chatId))
        showToast(page_, ChatActionTexts::current().editWhileBusy());
    return false;
}

QCoro::Task<void> HomeChatActions::restoreFiles(QString chatId, qsizetype index, qint64 round) {
    const QPointer<HomeChatActions> self(this);
    std::vector<FileSnapshot> files = chats_.filesChangedFrom(chatId, index, round);
    if (files.empty())
        co_return;
    QSet<QString> fromGitHistory;
    QCoro::Task<bool> confirming = confirmRestore(chatId, index, files, round > 0, false, &fromGitHistory);
    if (!co_await confirming || !self)
        co_return;
    try {
        QCoro::Task<std::vector<FileSnapshot>> restoring = chats_.restoreFiles(chatId, index, fromGitHistory, round);
        const std::vector<FileSnapshot> restored = co_await restoring;
        if (self && page_)
            showToast(page_, ChatActionTexts::current().restoredFiles(int(restored.size())));
    } catch (const std::exception &failure) {
        if (self)
            restoreFailed(failure);
    }
    if (self && refreshGit)
        refreshGit();
}

QCoro::Task<bool> HomeChatActions::editMessage(QString chatId, qsizetype index, QString text, bool restore) {
    const QPointer<HomeChatActions> self(this);
    // Asked before the files go back as well as after: an edit the chat would not take must not
    // leave the files restored with the editor closed.
    if (!editTaken(chatId, index))
        co_return false;
    const std::vector<FileSnapshot> files =
        restore ? chats_.filesChangedFrom(chatId, index) : std::vector<FileSnapshot>();
    if (!files.empty()) {
        QSet<QString> fromGitHistory;
        QCoro::Task<bool> confirming = confirmRestore(chatId, index, files, false, true, &fromGitHistory);
        if (!co_await confirming || !self)
            co_return false;
        try {
            QCoro::Task<std::vector<FileSnapshot>> restoring = chats_.restoreFiles(chatId, index, fromGitHistory);
            co_await restoring;
        } catch (const std::exception &failure) {
            if (self) {
                restoreFailed(failure);
                if (refreshGit)
                    refreshGit();
            }
            co_return false;
        }
        if (!self)
            co_return false;
        if (refreshGit)
            refreshGit();
        if (!editTaken(chatId, index))
            co_return false;
    }
    if (followReply)
        followReply();
    // The reply the edit starts runs on without this waiting for it.
    QCoro::Task<void> editing = chats_.editMessage(chatId, index, text);
    co_return true;
}

}  // namespace pelto
