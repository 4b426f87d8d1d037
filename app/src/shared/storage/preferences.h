#pragma once
// The app's preferences store: every settings controller reads and writes its JSON value under its
// own key here. Reads come from memory; writes change memory at once and reach the file in the
// background, one after another in the order they were made.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/json.h"
#include "shared/storage/preferences_file.h"

namespace pelto {

class Preferences {
public:
    // Reads the file at once.
    explicit Preferences(QString file);
    // Waits for the writes still on their way.
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    QString file() const { return file_.path(); }

    std::optional<Json> value(const QString &key) const;
    // The value when it is a string.
    std::optional<QString> getString(const QString &key) const;
    // The strings of a list value; none when the key is absent or not a list.
    std::optional<QStringList> getStringList(const QString &key) const;

    // A stored value read by `read`; none when absent. When `read` throws, the value's text is kept
    // beside the store and logged before none is returned, so the caller's defaults, saved later,
    // never destroy the only copy of what the user had.
    template <typename T>
    std::optional<T> read(const QString &key, const std::function<T(const Json &)> &read) const {
        const std::optional<Json> stored = value(key);
        if (!stored)
            return std::nullopt;
        try {
            return read(*stored);
        } catch (const std::exception &e) {
            keepUnreadable(key, QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    }
    // Keeps the text of the value under `key` beside the store and logs `reason`.
    void keepUnreadable(const QString &key, const QString &reason) const;

    // Each completes when the change is in the file; a failure throws FileSystemError, and the
    // change then goes with the next write.
    QCoro::Task<void> setValue(const QString &key, Json value);
    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setStringList(const QString &key, const QStringList &value);
    QCoro::Task<void> remove(const QString &key);

    // Reads the file again once the writes made so far are in it, to see other programs' writes.
    // Changes made here that are not in the file yet keep their values. Await it while the store lives.
    QCoro::Task<void> reload();

private:
    struct Pending {
        quint64 sequence;
        PreferencesFile::Change change;
    };
    // Shared with the writer thread.
    struct Queue {
        QMutex mutex;
        std::vector<Pending> pending;
    };

    QCoro::Task<void> change(const QString &key, std::optional<Json> value);

    PreferencesFile file_;
    Json values_;
    quint64 sequence_ = 0;
    // The last change of each key made here, by sequence number.
    std::map<QString, std::pair<quint64, std::optional<Json>>> latest_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    QThreadPool writer_;  // one thread, so writes keep their order
};

// The app's one preferences store in its data folder, made on first use and kept for the app's life.
// Throws PreferencesError when there is no data folder.
std::shared_ptr<Preferences> preferencesProvider();

}  // namespace pelto
