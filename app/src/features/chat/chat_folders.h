#pragma once
// Chat folders: a chat without a project gets a folder of its own under "Documents/Pelto" in the
// home folder, named by the chat's id, so that its agent has somewhere to put files. A path inside
// such a folder belongs to no project.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace pelto {

// "<home>/Documents/Pelto"; none without a home folder.
std::optional<QString> chatFoldersRoot();
std::optional<QString> chatFoldersRoot(const QString &home);
// Not empty, not "." or "..", and holding neither a slash nor a backslash.
bool isValidChatFolderName(const QString &name);
// The chat folder for `name`; none without a root or for a name that is empty, "." or "..", or
// holds a slash or backslash.
std::optional<QString> chatFolderFor(const QString &name);
// Makes the chat folder (and its parents); none when there is no such folder or it can't be made.
QCoro::Task<std::optional<QString>> createChatFolder(QString name);
// The chat folder that holds `path`, compared with the root ignoring letter case; none when it
// lies in none.
std::optional<QString> chatFolderOf(const std::optional<QString> &path);
std::optional<QString> chatFolderOf(const std::optional<QString> &path, const std::optional<QString> &root);
bool isChatFolder(const std::optional<QString> &path);

}  // namespace pelto
