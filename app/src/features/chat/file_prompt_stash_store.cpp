/*
 * Keeps the stashed prompts in one JSON file that each save replaces as a whole. Loading hands the
 * blocking file work to runStoppable(), which brings back the prompts or the reason for a failure.
 * A failed load is logged and gives an empty list, so the next save would write over the old file;
 * that is why loading first tries to keep an unreadable one under another name.
 */
#include "features/chat/file_prompt_stash_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_system_error.h"
#include "shared/core/stoppable_worker.h"
#include "shared/storage/app_data_folder.h"

namespace pelto {

namespace {

// The prompts are filled only when the failure is empty. A missing file leaves all three fields
// empty, which is a normal first start and isn't logged.
struct StashLoad {
    std::vector<StashedPrompt> prompts;
    QString failure;  // empty when the file was read or is missing
    QString keptIn;   // where an unreadable file's bytes went; empty when they could not be kept
};

// "prompt_stash.unreadable-<tag>.json" beside the file. The tag comes from the content (or, for a
// file too large to read, its size and time), so loading the same broken file again makes no
// second copy.
QString stashKeptName(const QString &file, const QString &tag) {
    // Only the last ending is cut off, and the new name stays in the same folder, so moving a file
    // aside never crosses to another disk.
    const QFileInfo info(file);
    return info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".unreadable-") + tag +
                                       QStringLiteral(".json"));
}

StashLoad loadStashSync(const QString &file) {
    StashLoad loaded;
    QFile input(file);
    if (!input.exists())
        return loaded;
    // The size is checked before reading, so a huge file is never taken into memory. A file of
    // exactly the limit is still read.
    if (input.size() > FilePromptStashStore::kSizeLimit) {
        loaded.failure = QStringLiteral("the file is larger than %1 bytes").arg(FilePromptStashStore::kSizeLimit);
        const QString copy = stashKeptName(
            file, QStringLiteral("%1-%2").arg(input.size()).arg(QFileInfo(file).lastModified().toSecsSinceEpoch()));
        // A copy left by an earlier load counts as kept. The original stays where it is.
        if (QFileInfo::exists(copy) || QFile::copy(file, copy))
            loaded.keptIn = copy;
        return loaded;
    }
    if (!input.open(QIODevice::ReadOnly)) {
        // What can't be read can't be copied either; moving it aside still keeps it from the next save.
        loaded.failure = input.errorString();
        const QString aside =
            stashKeptName(file, QStringLiteral("moved-%1").arg(QFileInfo(file).lastModified().toSecsSinceEpoch()));
        // QFile::rename() doesn't replace an existing file, so an earlier one moved aside isn't
        // lost.
        if (QFile::rename(file, aside))
            loaded.keptIn = aside;
        return loaded;
    }
    const QByteArray bytes = input.read(FilePromptStashStore::kSizeLimit);
    if (input.error() != QFileDevice::NoError) {
        loaded.failure = input.errorString();
        return loaded;
    }
    if (std::optional<std::vector<StashedPrompt>> prompts = decodePromptStash(bytes)) {
        loaded.prompts = std::move(*prompts);
        return loaded;
    }
    loaded.failure = QStringLiteral("the file is not a JSON list");
    // Uses the first 12 hex digits of the content's SHA-1, so the same bytes give the same name
    // and other bytes a new one.
    const QString copy = stashKeptName(
        file, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12)));
    try {
        if (!QFileInfo::exists(copy))
            writeBytesAtomicallySync(copy, bytes);
        loaded.keptIn = copy;
    } catch (const FileSystemError &error) {
        // Both reasons end up in the one log line, and keptIn stays empty.
        loaded.failure += QStringLiteral(", and it could not be kept aside: ") + error.message();
    }
    return loaded;
}

}  // namespace

FilePromptStashStore::FilePromptStashStore(QString file) : file_(std::move(file)) {}

std::optional<FilePromptStashStore> FilePromptStashStore::inAppData() {
    const std::optional<QString> folder = appDataFolder();
    if (!folder)
        return std::nullopt;
    return FilePromptStashStore(*folder + QStringLiteral("/prompt_stash.json"));
}

QCoro::Task<std::vector<StashedPrompt>> FilePromptStashStore::load() const {
    // The work gets its own copy of the path, so it doesn't depend on this object while it runs.
    const QString file = file_;
    std::function<StashLoad(const StopToken &)> work = [file](const StopToken &) { return loadStashSync(file); };
    StashLoad loaded;
    try {
        QCoro::Task<StashLoad> reading = runStoppable<StashLoad>(std::move(work));
        loaded = co_await reading;
    } catch (const std::exception &error) {
        // An error thrown by the worker is treated like a file that can't be read: it is logged,
        // and the caller gets an empty list.
        loaded.failure = QString::fromUtf8(error.what());
    }
    if (!loaded.failure.isEmpty()) {
        QString line = QStringLiteral("Failed to read the stashed prompts: ") + loaded.failure;
        if (!loaded.keptIn.isEmpty())
            line += QStringLiteral("; the file is kept in ") + loaded.keptIn;
        appLog(line);
    }
    co_return std::move(loaded.prompts);
}

QCoro::Task<void> FilePromptStashStore::save(std::vector<StashedPrompt> prompts) const {
    // Nothing is caught here, so unlike in load() an error from the write reaches whoever awaits
    // the save.
    QCoro::Task<void> writing = writeBytesAtomically(file_, encodePromptStash(prompts));
    co_await writing;
}

}  // namespace pelto
