// `pelto-tools restore STORE CHAT_ID INDEX [ROUND]`: puts back the files that the chat CHAT_ID of the
// conversation store in STORE changed from message INDEX on (from tool round ROUND of that message;
// 0 or none: the whole message), through the app's chat controller as the app's restore does, and
// prints the path of each file it wrote or deleted, one a line. The store is only read.
#include <QDir>
#include <QTemporaryDir>

#include "agent/llm/http/network_http_client.h"
#include "agent/llm/settings/ai_settings_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/file_conversation_store.h"
#include "finish_task.h"
#include "shared/core/atomic_write.h"
#include "shared/storage/preferences.h"
#include "subcommand.h"

namespace pelto::tools_program {

namespace {

qint64 numberArgument(const QString &text, const char *what) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        throw UsageError(QStringLiteral("%1 is a whole number from 0 on.").arg(QLatin1String(what)));
    return value;
}

// `finish` carries a value; these tasks have none.
QCoro::Task<bool> ended(QCoro::Task<void> task) {
    co_await task;
    co_return true;
}

int restoreFiles(const QStringList &arguments) {
    if (arguments.size() != 3 && arguments.size() != 4)
        throw UsageError(QStringLiteral("restore takes a store folder, a chat id, a message index and a round."));
    const QString chatId = arguments[1];
    const qsizetype index = numberArgument(arguments[2], "The message index");
    const qint64 round = arguments.size() == 4 ? numberArgument(arguments[3], "The round") : 0;

    // The run's own settings, so the app's are neither read nor changed.
    QTemporaryDir settingsFolder;
    const QString settingsFile = settingsFolder.path() + QStringLiteral("/preferences.json");
    AiSettings settings;
    settings.updateModelPrices = false;
    writeBytesAtomicallySync(settingsFile, toJsonBytes(Json{{llm::kAiSettingsKey, settings.toJson()}}));
    const auto preferences = std::make_shared<Preferences>(settingsFile);
    llm::AiSettingsController aiSettings(preferences, std::make_shared<llm::NetworkHttpClient>());
    ChatServices services;
    services.store = std::make_shared<FileConversationStore>(QDir(arguments[0]).absolutePath(), StoreAccess::read);
    services.aiSettings = &aiSettings;
    ChatController chats(std::move(services));
    finish(ended(chats.loaded()));
    const ConversationPtr chat = chats.state().conversation(chatId);
    if (!chat)
        throw AppError(QStringLiteral("There is no chat %1.").arg(chatId));
    finish(ended(chats.loadMessages(chatId)));
    const ConversationPtr loaded = chats.state().conversation(chatId);
    if (!loaded || !loaded->messagesLoaded)
        throw AppError(QStringLiteral("The messages of chat %1 could not be read.").arg(chatId));
    if (std::size_t(index) >= loaded->messages.size())
        throw AppError(QStringLiteral("Chat %1 has %2 messages; there is no message %3.")
                           .arg(chatId)
                           .arg(loaded->messages.size())
                           .arg(index));
    const std::vector<FileSnapshot> written = finish(chats.restoreFiles(chatId, index, {}, round));
    QByteArray lines;
    for (const FileSnapshot &snapshot : written)
        lines += snapshot.path.toUtf8() + '\n';
    writeOutput(lines);
    return 0;
}

}  // namespace

const RegisterSubcommand registration({"restore", "STORE CHAT_ID INDEX [ROUND]",
                                       "puts back the files chat CHAT_ID changed from message INDEX (and round ROUND) "
                                       "on, as the app's restore does, and prints the paths written",
                                       restoreFiles});

}  // namespace pelto::tools_program
