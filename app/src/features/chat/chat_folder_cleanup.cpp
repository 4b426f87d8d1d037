/*
 * Turns each removed chat into candidate folders directly under the root, one from its id and one
 * from its working folder, drops those a remaining chat works in and deletes the rest. The
 * synchronous function does all the disk work and needs no event loop. The coroutine only looks up
 * the root and hands copies of its arguments to a worker.
 */
#include "features/chat/chat_folder_cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "features/chat/chat_folders.h"
#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

namespace {

// The chat folder `path` lies in, the root matched with its letter case as it is.
std::optional<QString> exactChatFolderOf(const std::optional<QString> &path, const QString &root) {
    const std::optional<QString> folder = chatFolderOf(path, root);
    // chatFolderOf ignores letter case and answers with the root's own spelling, so a path under
    // "documents/pelto" would come back as a folder under "Documents/Pelto", a different one on
    // disk. The second test refuses that.
    if (!folder || !normalizePath(*path).startsWith(normalizePath(root) + u'/', Qt::CaseSensitive))
        return std::nullopt;
    return folder;
}

void deleteChatFolderOrLink(const QString &folder) {
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    // QDir removes links met inside as links too.
    if (info.isDir())
        QDir(folder).removeRecursively();
}

}  // namespace

std::vector<QString> deleteChatFoldersSync(const std::vector<RemovedChat> &removed,
                                           const std::vector<std::optional<QString>> &remainingFolders,
                                           const std::optional<QString> &root) {
    std::vector<QString> deleted;
    if (!root)
        return deleted;
    // In use counts without letter case: keeping a folder that looks alike is the safe mistake.
    QStringList inUse;
    for (const std::optional<QString> &folder : remainingFolders)
        if (const std::optional<QString> chatFolder = chatFolderOf(folder, root))
            inUse.append(normalizePath(*chatFolder));
    QStringList candidates;
    for (const RemovedChat &chat : removed) {
        // An id of ".." would otherwise name the root's parent.
        if (isValidChatFolderName(chat.id))
            candidates.append(*root + u'/' + chat.id);
        if (const std::optional<QString> working = exactChatFolderOf(chat.folder, *root))
            candidates.append(*working);
    }
    // A chat working in the folder named by its own id yields the same path twice.
    candidates.removeDuplicates();
    for (const QString &candidate : candidates) {
        if (inUse.contains(normalizePath(candidate), Qt::CaseInsensitive))
            continue;
        const QFileInfo info(candidate);
        // exists() follows links, so a link whose target is gone is found only by isSymLink().
        if (!info.exists() && !info.isSymLink())
            continue;
        deleteChatFolderOrLink(candidate);
        // Looks at the disk again, so a folder only partly removed isn't reported as deleted.
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            deleted.push_back(candidate);
    }
    return deleted;
}

QCoro::Task<std::vector<QString>> deleteChatFolders(std::vector<RemovedChat> removed,
                                                    std::vector<std::optional<QString>> remainingFolders) {
    const std::optional<QString> root = chatFoldersRoot();
    std::function<std::vector<QString>(const StopToken &)> work = [removed, remainingFolders, root](const StopToken &) {
        return deleteChatFoldersSync(removed, remainingFolders, root);
    };
    QCoro::Task<std::vector<QString>> deleting = runStoppable<std::vector<QString>>(std::move(work));
    co_return co_await deleting;
}

}  // namespace pelto
