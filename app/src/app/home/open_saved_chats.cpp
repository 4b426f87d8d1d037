/*
 * Loads the store, then puts a notice on the home page if the store was refused writing; a failed
 * load ends before that.
 */
#include "app/home/open_saved_chats.h"

#include "l10n/app_localizations.h"
#include "shared/core/app_log.h"

namespace pelto {

QCoro::Task<void> openSavedChats(FileConversationStore &store, QPointer<HomePage> home) {
    try {
        QCoro::Task<std::vector<ConversationPtr>> loading = store.load();
        co_await loading;
    } catch (const std::exception &error) {
        appLog(QStringLiteral("Failed to read the saved conversations: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // Asked after the load, during which the page may have gone.
    if (store.writeRefused() && home)
        home->showNotice(AppLocalizations::current().conversationStoreBusy(store.folder().value_or(QString())));
}

}  // namespace pelto
