#pragma once
// The last project folders the user worked in, newest first, so the composer's folder menus can
// offer them again. Kept in the preferences under "recent_folders.v1" as a JSON array of paths.
//
// Folders are compared by their exact characters, as the rest of the app compares paths on Linux:
// "/work/App" and "/work/app" are two folders, and removing one keeps the other. The home folder and
// the folders that hold it are never listed, since no project can be chosen there.
//
// Changes apply one after another in the order they were asked for: each publishes the new list at
// once and then stores it; a failed store leaves the published list in effect for the run.

#include <QObject>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QThreadPool;

namespace pelto {

class Preferences;

class RecentFoldersController : public QObject {
    Q_OBJECT

public:
    static constexpr int kLimit = 5;
    static const QString key;

    // `home`: none takes it from the environment. Reads the list at once and stores it back cleaned
    // when the stored one was not.
    RecentFoldersController(std::shared_ptr<Preferences> preferences, std::optional<QString> home = std::nullopt,
                            QObject *parent = nullptr);

    const QStringList &value() const { return value_; }

    // Puts the folder in front; a form of it already listed moves to the front instead.
    QCoro::Task<void> add(QString folder);
    QCoro::Task<void> remove(QString folder);

    // The list as it is kept: entries normalised, empty ones, the home folder and its parents and
    // repeats dropped, at most kLimit.
    static QStringList clean(const QStringList &folders, const QString &home);

signals:
    void changed();

private:
    QCoro::Task<void> change(QStringList next);

    std::shared_ptr<Preferences> preferences_;
    QString home_;
    QStringList value_;
};

// Whether a folder is there now. `unknown` is a disk that did not answer in time: a hung network
// mount, or every check thread still held by earlier checks that hung.
enum class FolderPresence { present, missing, unknown };

// Asks off the UI thread so that a slow or hung disk cannot hold the window; gives `unknown` when
// no answer comes within `limit`.
QCoro::Task<FolderPresence> folderPresence(QString path, std::chrono::milliseconds limit = std::chrono::seconds(5));

// The few threads the checks run on, kept apart so that stats hung on a dead mount hold only
// these, never a thread the rest of the app waits for.
QThreadPool &folderCheckThreads();

}  // namespace pelto
