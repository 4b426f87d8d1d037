/*
 * Keeps a note per running app of the placeholder files its sandboxed commands may leave, and
 * clears up after apps that ended without doing so. A note is named after its app's process id and
 * start time and holds absolute paths, each ended by a zero byte. Writing runs on a pool thread,
 * where a mutex and a rising generation number keep an older request from replacing a newer one.
 * Cleaning goes through the other notes, skips those of live apps, and deletes only paths that
 * still look like untouched placeholders.
 */
#include "agent/runtime/sandbox_placeholder_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QtConcurrent>
#include <atomic>
#include <mutex>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/core/app_log.h"
#include "shared/core/atomic_write.h"
#include "shared/core/file_name_text.h"
#include "shared/core/file_system_error.h"
#include "shared/core/process_stat.h"
#include "shared/storage/app_data_folder.h"

namespace pelto {

namespace {

// A note holds a few paths per running command; a larger file is none of ours.
constexpr qint64 kRecordLimit = 1 << 20;

// Process ids are reused, so the start time is what tells the app that wrote a note from a later
// process with the same id.
std::optional<qulonglong> startTicksOf(qint64 pid) {
    const std::optional<ProcessStat> stat = readProcessStat(pid);
    return stat ? std::optional(stat->startTicks) : std::nullopt;
}

QString ownRecordName() {
    const qint64 pid = QCoreApplication::applicationPid();
    return QStringLiteral("%1-%2").arg(pid).arg(startTicksOf(pid).value_or(0));
}

bool isLiveApp(const QString &recordName) {
    const QStringList parts = recordName.split(u'-');
    bool pidOk = false, ticksOk = false;
    const qint64 pid = parts.value(0).toLongLong(&pidOk);
    const qulonglong ticks = parts.value(1).toULongLong(&ticksOk);
    if (parts.size() != 2 || !pidOk || !ticksOk || pid <= 0)
        return false;
    // A process that is gone has no start time, and an empty optional never equals a number, so
    // the result is false.
    return startTicksOf(pid) == ticks;
}

// What the sandbox program leaves: an empty regular file nobody may write, not a link.
bool isLeftPlaceholder(const QByteArray &path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0 &&
           (info.st_mode & 07777) == 0444;
}

std::mutex &writeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes happen off the caller's thread and may run out of order; the newest asked for wins.
quint64 nextGeneration() {
    static std::atomic<quint64> generation{0};
    return ++generation;
}

void writeRecord(const QString &file, const QByteArray &content, quint64 generation) {
    static quint64 written = 0;
    // The comparison with `written` must happen under the lock. If generation 5 is already written
    // when 4 gets its turn, 4 is dropped.
    const std::lock_guard lock(writeMutex());
    if (generation < written)
        return;
    written = generation;
    try {
        if (content.isEmpty())
            QFile::remove(file);
        else
            writeBytesAtomicallySync(file, content);
    } catch (const FileSystemError &error) {
        appLog(QStringLiteral("Couldn't note the sandbox's placeholders: ") + error.message());
    }
}

}  // namespace

QString placeholderRecordsFolder() {
    const std::optional<QString> data = appDataFolder();
    return data ? *data + QStringLiteral("/sandbox-placeholders") : QString();
}

QCoro::Task<void> notePlaceholdersInUse(QStringList paths) {
    const QString folder = placeholderRecordsFolder();
    if (folder.isEmpty())
        co_return;
    QByteArray content;
    // A zero byte cannot occur in a Unix path, while a line break can, so it is the separator that
    // needs no escaping.
    for (const QString &path : paths)
        content += fileNameBytes(path) + '\0';
    // The captures are evaluated here, before the work is queued, so generations follow the order
    // of the requests and not the order in which threads start.
    QFuture<void> writing =
        QtConcurrent::run([file = folder + u'/' + ownRecordName(), content, generation = nextGeneration()] {
            writeRecord(file, content, generation);
        });
    co_await writing;
}

void removeLeftoverPlaceholdersIn(const QString &recordsFolder) {
    const QString own = ownRecordName();
    const QDir folder(recordsFolder);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        // The own name is compared separately because it ends in 0 when the start time could not
        // be read, and isLiveApp might then not recognise it.
        if (name == own || isLiveApp(name))
            continue;
        QFile record(folder.filePath(name));
        if (record.size() > kRecordLimit || !record.open(QIODevice::ReadOnly)) {
            appLog(QStringLiteral("Couldn't read the sandbox's note ") + record.fileName());
            continue;
        }
        const QByteArray content = record.read(kRecordLimit);
        record.close();
        // The zero byte after the last path leaves an empty piece at the end, which the check for
        // a leading slash skips.
        for (const QByteArray &path : content.split('\0')) {
            if (path.startsWith('/') && isLeftPlaceholder(path) && ::unlink(path.constData()) == 0)
                appLog(QStringLiteral("Removed the sandbox's placeholder ") + fileNameText(path) +
                       QStringLiteral(", left by an app that was stopped"));
        }
        // The note goes even when some of its paths were kept, so those are not looked at again.
        QFile::remove(record.fileName());
    }
}

void removeLeftoverPlaceholders() {
    const QString folder = placeholderRecordsFolder();
    if (folder.isEmpty())
        return;
    // Dropping the future neither waits for the work nor cancels it; the folder is captured by
    // value because this function returns first.
    QFuture<void> removing = QtConcurrent::run([folder] { removeLeftoverPlaceholdersIn(folder); });
    Q_UNUSED(removing);
}

}  // namespace pelto
