#pragma once
// Where the conversation store keeps things inside its folder: one file per chat named by its
// percent-encoded id, the index, and the attachment contents named by their digest.

#include <QString>
#include <optional>

namespace pelto {

// "<id>.json" with every character but letters, digits and -_.!~*'() percent-encoded (UTF-8,
// upper-case hex), so any id is one plain file name.
QString chatFileName(const QString &id);
QString chatFilePath(const QString &folder, const QString &id);
// The id a chat file's name stands for; none for a name that does not end in ".json".
std::optional<QString> chatIdOfFileName(const QString &fileName);
QString indexFilePath(const QString &folder);
QString attachmentFolder(const QString &folder);
QString attachmentPath(const QString &folder, const QString &digest);
// The file whose lock marks the one process that writes the store.
QString writerLockPath(const QString &folder);
// Where damaged lines of chat files are kept, out of the way of every reader of the store.
QString damagedLinesFolder(const QString &folder);

}  // namespace pelto
