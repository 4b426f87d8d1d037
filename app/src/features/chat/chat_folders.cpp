/*
 * Works out chat folder paths in both directions: from a name to its folder under the root, and
 * from any path back to the chat folder that holds it. Both directions share one name check, so a
 * folder found from a path always has a name that could have been made. Only createChatFolder
 * changes the disk.
 */
#include "features/chat/chat_folders.h"

#include <QDir>

#include "shared/core/file_paths.h"
#include "shared/core/stoppable_worker.h"

namespace pelto {

bool isValidChatFolderName(const QString &name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\');
}

std::optional<QString> chatFoldersRoot(const QString &home) {
    if (home.isEmpty())
        return std::nullopt;
    QString base = home;
    // "/home/u/" and "/home/u" give the same root, without a double slash.
    if (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/Documents/Pelto");
}

std::optional<QString> chatFoldersRoot() { return chatFoldersRoot(homeDirectory()); }

std::optional<QString> chatFolderFor(const QString &name) {
    const std::optional<QString> root = chatFoldersRoot();
    if (!root || !isValidChatFolderName(name))
        return std::nullopt;
    return *root + u'/' + name;
}

QCoro::Task<std::optional<QString>> createChatFolder(QString name) {
    const std::optional<QString> folder = chatFolderFor(name);
    if (!folder)
        co_return std::nullopt;
    const QString path = *folder;
    // A slow or network home folder must not hold up the screen.
    std::function<bool(const StopToken &)> make = [path](const StopToken &) { return QDir().mkpath(path); };
    // mkpath also succeeds when the folder is already there, so asking again for the same name
    // gives the same path.
    QCoro::Task<bool> making = runStoppable<bool>(std::move(make));
    const bool made = co_await making;
    if (!made)
        co_return std::nullopt;
    co_return path;
}

std::optional<QString> chatFolderOf(const std::optional<QString> &path, const std::optional<QString> &root) {
    if (!path || path->isEmpty() || !root)
        return std::nullopt;
    const QString normalPath = normalizePath(*path);
    const QString normalRoot = normalizePath(*root);
    // The length test rules out the root itself and keeps the index below in range. The slash test
    // rules out a sibling such as "Peltox", which shares the root's prefix.
    if (normalPath.size() <= normalRoot.size() + 1 || !normalPath.startsWith(normalRoot, Qt::CaseInsensitive) ||
        normalPath[normalRoot.size()] != u'/')
        return std::nullopt;
    const QString rest = normalPath.mid(normalRoot.size() + 1);
    const QString segment = rest.section(u'/', 0, 0);
    if (!isValidChatFolderName(segment))
        return std::nullopt;
    // Built on the root as given: "/home/u/documents/pelto/77/a" yields
    // "/home/u/Documents/Pelto/77".
    return *root + u'/' + segment;
}

std::optional<QString> chatFolderOf(const std::optional<QString> &path) {
    return chatFolderOf(path, chatFoldersRoot());
}

bool isChatFolder(const std::optional<QString> &path) { return chatFolderOf(path).has_value(); }

}  // namespace pelto
