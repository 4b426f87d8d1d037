// Putting files back to an earlier point of a chat: which files changed from there on and how they
// were, which of them were changed outside the chat or came in through git since, which running
// chats a restore would race, and writing the old texts back. Reading and writing the disk and
// asking git happen off the UI thread; the controller's state is read on it.
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "agent/runtime/reply_history.h"
#include "agent/tools/file_tool_routines.h"
#include "agent/tools/patch_writer.h"
#include "features/chat/chat_controller.h"
#include "features/chat/restore_refused_error.h"
#include "l10n/chat_action_texts.h"

namespace pelto {

namespace {

QStringList pathsOf(const std::vector<FileSnapshot> &snapshots) {
    QStringList paths;
    for (const FileSnapshot &snapshot : snapshots)
        paths.append(snapshot.path);
    return paths;
}

// The files of `paths` whose text differs from what `messages` last knew of them. Reads the disk.
QSet<QString> changedSinceKnown(const MessageList &messages, const QStringList &paths) {
    const QMap<QString, std::optional<QString>> known = runtime::knownFiles(messages.toVector());
    QMap<QString, std::optional<QString>> asked;
    for (const QString &path : paths)
        if (const auto found = known.constFind(path); found != known.cend())
            asked.insert(path, *found);
    QSet<QString> changed;
    for (const QString &path : tools::filesChangedSince(asked).keys())
        changed.insert(path);
    return changed;
}

}  // namespace

std::vector<FileSnapshot> ChatController::filesChangedFrom(const QString &chatId, qsizetype index, qint64 round) const {
    const ConversationPtr chat = conversation(chatId);
    if (!chat)
        return {};
    return FileSnapshot::since(chat->messages, index, round);
}

std::vector<ConversationPtr> ChatController::runningChatsSharing(const QString &chatId,
                                                                 const std::vector<FileSnapshot> &snapshots) const {
    const ConversationPtr chat = conversation(chatId);
    const std::shared_ptr<const ChatState> state = state_;
    return runningChatsSharingFiles(
        state->conversations, chat ? chat->workingDirectory : std::nullopt, chatId,
        [state](const QString &id) { return state->isRunning(id); }, pathsOf(snapshots));
}

QCoro::Task<std::vector<FileSnapshot>> ChatController::restoreFiles(QString chatId, qsizetype index,
                                                                    QSet<QString> leaveAlone, qint64 round) {
    if (state_->isBusy(chatId))
        throw RestoreRefusedError(ChatActionTexts::current().restoreWhileBusy());
    const std::vector<FileSnapshot> changed = filesChangedFrom(chatId, index, round);
    if (!runningChatsSharing(chatId, changed).empty())
        throw RestoreRefusedError(ChatActionTexts::current().restoreBlocked());
    std::vector<FileSnapshot> writing;
    for (const FileSnapshot &snapshot : changed)
        if (!leaveAlone.contains(snapshot.path))
            writing.push_back(snapshot);
    FilesRestored *counter = filesRestored_;
    const Lifetime alive = alive_;
    try {
        QCoro::Task<void> restoring = tools::restoreSnapshots(writing);
        co_await restoring;
    } catch (...) {
        // Some files may be back already: every view reads the disk again rather than go on
        // showing a state that no longer holds.
        if (*alive)
            counter->restored();
        throw;
    }
    if (*alive)
        counter->restored();
    co_return writing;
}

QCoro::Task<QSet<QString>> ChatController::filesFromGitHistory(QString chatId, qsizetype index,
                                                               std::vector<FileSnapshot> snapshots,
                                                               QSet<QString> paths) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || !chat->workingDirectory || paths.isEmpty() || index < 0 || std::size_t(index) >= chat->messages.size())
        co_return {};
    std::optional<QString> commit;
    for (qsizetype i = index; i >= 0 && !commit; --i) {
        const ChatMessage &message = chat->messages[std::size_t(i)];
        if (message.role == ChatRole::user) {
            if (!message.gitHead)
                co_return {};
            commit = message.gitHead;
        }
    }
    if (!commit)
        co_return {};
    QStringList asked;
    for (const FileSnapshot &snapshot : snapshots)
        if (paths.contains(snapshot.path) && !asked.contains(snapshot.path))
            asked.append(snapshot.path);
    if (asked.isEmpty())
        co_return {};
    const std::shared_ptr<const GitClient> git = services_.git;
    try {
        QCoro::Task<QSet<QString>> asking = git->filesFromHistory(*chat->workingDirectory, *commit, asked);
        co_return co_await asking;
    } catch (const std::exception &) {
        co_return {};
    }
}

QCoro::Task<QSet<QString>> ChatController::filesEditedOutside(QString chatId, std::vector<FileSnapshot> snapshots) {
    const ConversationPtr chat = conversation(chatId);
    if (!chat || snapshots.empty())
        co_return {};
    QFuture<QSet<QString>> reading = QtConcurrent::run(
        [messages = chat->messages, paths = pathsOf(snapshots)] { return changedSinceKnown(messages, paths); });
    co_return co_await reading;
}

}  // namespace pelto
