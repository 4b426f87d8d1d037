#include "features/chat/file_restores.h"

#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>

#include "shared/core/file_inside_folder.h"
#include "shared/core/file_paths.h"

namespace pelto {

int FilesRestored::restored() {
    const int before = value_++;
    emit changed(value_);
    return before;
}

namespace {

// Whether the one file holds the snapshot; any failure to read it says no.
bool fileIsAsIn(const FileSnapshot &snapshot) {
    FileDescriptor file;
    try {
        file = openFileInside(snapshot.path, QString());
    } catch (const FileSystemError &error) {
        // A missing file is what a snapshot without text stands for; a folder or a pipe in its place
        // is refused and counts as a difference.
        return error.osError() == ENOENT && !dynamic_cast<const RefusedFileError *>(&error) && !snapshot.text;
    }
    if (!snapshot.text)
        return false;
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        return false;
    const QByteArray expected = snapshot.text->toUtf8();
    // Equal texts are equal bytes, except where the file holds bytes that are no UTF-8 and read as
    // replacement characters, which never make the text shorter than its bytes.
    if (status.st_size > expected.size())
        return false;
    try {
        // One byte past the snapshot tells a file that grew since its size was taken.
        const QByteArray bytes = readUpTo(file, expected.size() + 1, snapshot.path);
        if (bytes == expected)
            return true;
        if (bytes.size() > expected.size())
            return false;
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        return QString(decoder.decode(bytes)) == *snapshot.text;
    } catch (const FileSystemError &) {
        return false;
    }
}

QString comparable(const QString &path) { return normalizePath(path).toLower(); }

}  // namespace

bool filesAreAsInSync(const std::vector<FileSnapshot> &snapshots) {
    if (snapshots.empty())
        return false;
    for (const FileSnapshot &snapshot : snapshots)
        if (!fileIsAsIn(snapshot))
            return false;
    return true;
}

QCoro::Task<bool> filesAreAsIn(std::vector<FileSnapshot> snapshots) {
    if (snapshots.empty())
        co_return false;
    QFuture<bool> checking =
        QtConcurrent::run([snapshots = std::move(snapshots)] { return filesAreAsInSync(snapshots); });
    co_return co_await checking;
}

bool sameSnapshots(const std::vector<FileSnapshot> &a, const std::vector<FileSnapshot> &b) { return a == b; }

std::vector<ConversationPtr> runningChatsSharingFiles(const std::vector<ConversationPtr> &chats,
                                                      const std::optional<QString> &folder, const QString &id,
                                                      const std::function<bool(const QString &id)> &isRunning,
                                                      const QStringList &paths) {
    const std::optional<QString> own =
        folder && !folder->isEmpty() ? std::optional<QString>(comparable(*folder)) : std::nullopt;
    QStringList files;
    for (const QString &path : paths)
        files.append(comparable(path));
    std::vector<ConversationPtr> sharing;
    for (const ConversationPtr &chat : chats) {
        if (chat->id == id || !isRunning(chat->id) || !chat->workingDirectory || chat->workingDirectory->isEmpty())
            continue;
        const QString other = comparable(*chat->workingDirectory);
        bool conflicts = own && (isInsideFolder(*own, other) || isInsideFolder(other, *own));
        for (qsizetype i = 0; !conflicts && i < files.size(); ++i)
            conflicts = isInsideFolder(files[i], other);
        if (conflicts)
            sharing.push_back(chat);
    }
    return sharing;
}

}  // namespace pelto
