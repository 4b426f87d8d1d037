/*
 * Holds the preferences in memory as JSON and saves changes to the file on a pool of one thread.
 * change records each change in values_, latest_ and the pending queue under one sequence number,
 * and its task writes the queue up to that number. Entries leave the queue once the file has been
 * updated, so reload can tell from it which changes the file lacks. The mutex guards the queue
 * alone; values_, latest_ and sequence_ have no lock and are to be used on the store's own thread.
 */
#include "shared/storage/preferences.h"

#include "shared/core/app_log.h"
#include "shared/core/file_system_error.h"
#include "shared/storage/app_data_folder.h"
#include "shared/storage/preferences_error.h"

#include <QSet>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

namespace pelto {

namespace {

// Awaited on the store's own thread, so the log line never comes from the writer thread; logged
// here too because a caller may not await the write.
QCoro::Task<void> finished(QFuture<void> future) {
    try {
        co_await future;
    } catch (const FileSystemError &e) {
        // Logged and then thrown on, so a caller who does await the write still learns of the
        // failure.
        appLog(QStringLiteral("Could not save the preferences: %1").arg(e.message()));
        throw;
    }
}

}  // namespace

// values_ is read through file_, so file_ has to stay declared before it in the class.
Preferences::Preferences(QString file) : file_(std::move(file)), values_(file_.read()) { writer_.setMaxThreadCount(1); }

Preferences::~Preferences() { writer_.waitForDone(); }

std::optional<Json> Preferences::value(const QString &key) const {
    const auto it = values_.find(key.toStdString());
    if (it == values_.end())
        return std::nullopt;
    return *it;
}

std::optional<QString> Preferences::getString(const QString &key) const {
    const std::optional<Json> stored = value(key);
    if (!stored || !stored->is_string())
        return std::nullopt;
    return stored->get<QString>();
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const {
    const std::optional<Json> stored = value(key);
    if (!stored || !stored->is_array())
        return std::nullopt;
    QStringList list;
    // Items of other types are dropped: ["a", 1, "b"] gives a and b.
    for (const Json &item : *stored)
        if (item.is_string())
            list.append(item.get<QString>());
    return list;
}

// Saves the value held in memory, not a fresh read of the file. A failure to keep it is logged,
// not thrown, so read can still return none.
void Preferences::keepUnreadable(const QString &key, const QString &reason) const {
    const std::optional<Json> stored = value(key);
    if (!stored)
        return;
    try {
        const QString kept = file_.keepBeside(key, toJsonBytes(*stored, 2));
        appLog(QStringLiteral("Could not read the stored value of %1 (%2); its text is kept in %3 and the "
                              "defaults are used.")
                   .arg(key, reason, kept));
    } catch (const FileSystemError &e) {
        appLog(QStringLiteral("Could not read the stored value of %1 (%2), nor keep its text (%3); the defaults "
                              "are used.")
                   .arg(key, reason, e.message()));
    }
}

QCoro::Task<void> Preferences::setValue(const QString &key, Json value) { return change(key, std::move(value)); }

QCoro::Task<void> Preferences::setString(const QString &key, const QString &value) { return change(key, Json(value)); }

QCoro::Task<void> Preferences::setStringList(const QString &key, const QStringList &value) {
    return change(key, Json(value));
}

QCoro::Task<void> Preferences::remove(const QString &key) { return change(key, std::nullopt); }

QCoro::Task<void> Preferences::change(const QString &key, std::optional<Json> value) {
    // Memory changes before the write is queued, so value() sees the change at once, even if
    // saving fails later.
    if (value)
        values_[key.toStdString()] = *value;
    else
        values_.erase(key.toStdString());

    const quint64 sequence = ++sequence_;
    // A removal is stored as an empty optional, so that reload can erase the key again from what
    // it read.
    latest_[key] = {sequence, value};
    {
        QMutexLocker locker(&queue_->mutex);
        queue_->pending.push_back({sequence, {key, std::move(value)}});
    }
    // Each write carries every change not yet in the file, so one that failed goes with the next.
    const PreferencesFile file = file_;
    const std::shared_ptr<Queue> queue = queue_;
    // The task captures copies and the shared queue, not the store, so the writer thread never
    // touches values_ or latest_.
    QFuture<void> written = QtConcurrent::run(&writer_, [file, queue, sequence] {
        std::vector<PreferencesFile::Change> changes;
        {
            // The lock is held for the copying only, so change() need not wait for the disk. If
            // write 1 failed, task 2 takes entries 1 and 2; an entry 3 queued meanwhile is left to
            // its own task.
            QMutexLocker locker(&queue->mutex);
            for (const Pending &pending : queue->pending)
                if (pending.sequence <= sequence)
                    changes.push_back(pending.change);
        }
        if (changes.empty())
            return;
        // If this throws, the erasing below is skipped and the entries stay for the next write.
        file.update(changes);
        QMutexLocker locker(&queue->mutex);
        std::erase_if(queue->pending, [sequence](const Pending &pending) { return pending.sequence <= sequence; });
    });
    // Not a coroutine itself, so the write is queued even when nobody awaits the task.
    return finished(written);
}

QCoro::Task<void> Preferences::reload() {
    // Taken before the wait, to tell apart the changes made while the file is being read.
    const quint64 queuedBefore = sequence_;
    const PreferencesFile file = file_;
    const std::shared_ptr<Queue> queue = queue_;
    QFuture<std::pair<Json, QSet<quint64>>> loaded = QtConcurrent::run(&writer_, [file, queue] {
        Json values = file.read();
        QSet<quint64> unsaved;
        // No write can run between the read and this look at the queue, as both happen in one task
        // on the only writer thread.
        QMutexLocker locker(&queue->mutex);
        for (const Pending &pending : queue->pending)
            unsaved.insert(pending.sequence);
        return std::make_pair(std::move(values), std::move(unsaved));
    });
    auto [values, unsaved] = co_await loaded;
    // Changes that the file did not hold when it was read are newer than what it holds.
    for (const auto &[key, latest] : latest_) {
        const auto &[sequence, value] = latest;
        // With queuedBefore at 5, a saved change 4 gives way to the file's value, a change 5 whose
        // write failed is kept, and so is a change 6 made during the wait.
        if (sequence <= queuedBefore && !unsaved.contains(sequence))
            continue;
        if (value)
            values[key.toStdString()] = *value;
        else
            values.erase(key.toStdString());
    }
    values_ = std::move(values);
}

std::shared_ptr<Preferences> preferencesProvider() {
    static std::shared_ptr<Preferences> preferences;
    // A throw below leaves the pointer empty, so the next call tries again; after a success the
    // environment is not read again.
    if (!preferences) {
        const std::optional<QString> folder = appDataFolder();
        if (!folder)
            throw PreferencesError(QStringLiteral(
                "The app has no data folder to keep its preferences in: neither PELTO_DATA_DIR, XDG_DATA_HOME nor "
                "HOME is set."));
        preferences = std::make_shared<Preferences>(*folder + QStringLiteral("/preferences.json"));
    }
    return preferences;
}

}  // namespace pelto
