#include "features/project/recent_folders_controller.h"

#include <QDebug>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent>
#include <qcoro/qcorosignal.h>

#include "agent/permissions/path_access.h"
#include "shared/core/file_paths.h"
#include "shared/core/json.h"
#include "shared/storage/preferences.h"

namespace pelto {

const QString RecentFoldersController::key = QStringLiteral("recent_folders.v1");

namespace {

QString normalized(const QString &entry) {
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty() || !trimmed.startsWith(u'/'))
        return trimmed;
    return normalizePath(trimmed);
}

// The stored array's texts, in order; anything else reads as no folders.
QStringList decode(const std::optional<Json> &stored) {
    std::optional<Json> list = stored;
    if (stored && stored->is_string())
        list = parseJson(stored->get<QString>().toUtf8());
    QStringList folders;
    if (!list || !list->is_array())
        return folders;
    for (const Json &entry : *list)
        if (entry.is_string())
            folders.append(entry.get<QString>());
    return folders;
}

Json encode(const QStringList &folders) {
    Json list = Json::array();
    for (const QString &folder : folders)
        list.push_back(folder);
    return list;
}

}  // namespace

QStringList RecentFoldersController::clean(const QStringList &folders, const QString &home) {
    QStringList kept;
    for (const QString &entry : folders) {
        const QString folder = normalized(entry);
        if (folder.isEmpty() || holdsHomeDirectory(folder, home) || kept.contains(folder))
            continue;
        kept.append(folder);
        if (kept.size() == kLimit)
            break;
    }
    return kept;
}

RecentFoldersController::RecentFoldersController(std::shared_ptr<Preferences> preferences, std::optional<QString> home,
                                                 QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), home_(home.value_or(homeDirectory())) {
    if (!preferences_)
        return;
    const QStringList stored = decode(preferences_->value(key));
    value_ = clean(stored, home_);
    if (value_ == stored)
        return;
    // Runs on by itself: what was read is in effect whether or not the cleaned list is stored.
    [](std::shared_ptr<Preferences> store, QStringList folders) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> storing = store->setValue(RecentFoldersController::key, encode(folders));
            co_await storing;
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("Failed to save recent folders: ") + QString::fromUtf8(e.what());
        }
    }(preferences_, value_);
}

QCoro::Task<void> RecentFoldersController::add(QString folder) {
    QStringList next = value_;
    next.prepend(folder);
    return change(clean(next, home_));
}

QCoro::Task<void> RecentFoldersController::remove(QString folder) {
    const QString gone = normalized(folder);
    QStringList next = value_;
    next.removeAll(gone);
    return change(std::move(next));
}

QCoro::Task<void> RecentFoldersController::change(QStringList next) {
    // The list is worked out from the one the change before left, at once; the store writes in the
    // order of the calls, so the file always ends with the newest list.
    if (next == value_)
        co_return;
    value_ = next;
    emit changed();
    if (!preferences_)
        co_return;
    std::shared_ptr<Preferences> store = preferences_;
    try {
        QCoro::Task<void> storing = store->setValue(key, encode(next));
        co_await storing;
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Failed to save recent folders: ") + QString::fromUtf8(e.what());
    }
}

QThreadPool &folderCheckThreads() {
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(2);
        return threads;
    }();
    return *pool;
}

QCoro::Task<FolderPresence> folderPresence(QString path, std::chrono::milliseconds limit) {
    if (path.isEmpty())
        co_return FolderPresence::missing;
    auto *watcher = new QFutureWatcher<bool>;
    const QPointer<QFutureWatcher<bool>> guard(watcher);
    // The watcher reports a future that ended before it was set once the event loop runs, so the
    // wait below never misses the answer.
    watcher->setFuture(QtConcurrent::run(&folderCheckThreads(), [path] { return QFileInfo(path).isDir(); }));
    auto finished = qCoro(watcher, &QFutureWatcher<bool>::finished, limit);
    const bool answered = (co_await finished).has_value() && guard;
    const FolderPresence presence = !answered                  ? FolderPresence::unknown
                                    : guard->future().result() ? FolderPresence::present
                                                               : FolderPresence::missing;
    // The watcher goes once the thread has answered, late or not.
    if (guard && guard->isFinished())
        guard->deleteLater();
    else if (guard)
        QObject::connect(guard, &QFutureWatcher<bool>::finished, guard, &QObject::deleteLater);
    co_return presence;
}

}  // namespace pelto
