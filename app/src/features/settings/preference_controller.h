#pragma once
// One app-wide preference kept under its own key of the preferences store. The value is read once,
// when the controller is made; a change is published at once, so every watcher follows it before
// anything is written, and is then stored. Subclasses hold the typed value.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/json.h"
#include "shared/storage/preferences.h"

namespace pelto {

class PreferenceController : public QObject {
    Q_OBJECT

public:
    // Without a store (the app has no data folder) every value stays at its default and no change
    // can be kept.
    PreferenceController(std::shared_ptr<Preferences> preferences, QString key, QObject *parent = nullptr);

    const QString &key() const { return key_; }

signals:
    // The value changed (or was set again).
    void changed();
    // A change could not be written: it stays in force for this run and is gone at the next start.
    void saveFailed(const QString &error);

protected:
    // The stored value; none when the key is absent or there is no store.
    std::optional<Json> stored() const;
    // Writes `value` under the key. On a failure it emits saveFailed, then fails the same way.
    QCoro::Task<void> store(Json value);

private:
    std::shared_ptr<Preferences> preferences_;
    QString key_;
};

}  // namespace pelto
