/*
 * Builds the store's paths by joining strings, without touching the disk. Chat ids are
 * percent-encoded into file names and decoded back from them.
 */
#include "features/chat/chat_file_names.h"

#include <QUrl>

namespace pelto {

QString chatFileName(const QString &id) {
    // An id "a/b" becomes "a%2Fb.json": with the slash encoded, the id can't point into another
    // folder.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral("!*'()"))) + QStringLiteral(".json");
}

QString chatFilePath(const QString &folder, const QString &id) { return folder + u'/' + chatFileName(id); }

std::optional<QString> chatIdOfFileName(const QString &fileName) {
    if (!fileName.endsWith(QStringLiteral(".json")))
        return std::nullopt;
    // Drops the five characters of ".json", so "a%2Fb.json" leaves "a%2Fb", which decodes to
    // "a/b".
    const QString encoded = fileName.chopped(5);
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded.toUtf8()));
}

QString indexFilePath(const QString &folder) { return folder + QStringLiteral("/index/conversations.json"); }

QString attachmentFolder(const QString &folder) { return folder + QStringLiteral("/attachments"); }

QString attachmentPath(const QString &folder, const QString &digest) {
    return attachmentFolder(folder) + u'/' + digest;
}

QString writerLockPath(const QString &folder) { return folder + QStringLiteral("/writer.lock"); }

QString damagedLinesFolder(const QString &folder) { return folder + QStringLiteral("/damaged"); }

}  // namespace pelto
