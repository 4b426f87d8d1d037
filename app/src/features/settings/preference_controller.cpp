#include "features/settings/preference_controller.h"

#include "shared/core/file_system_error.h"
#include "shared/storage/preferences_error.h"

#include <QPointer>

namespace pelto {

PreferenceController::PreferenceController(std::shared_ptr<Preferences> preferences, QString key, QObject *parent)
    : QObject(parent), preferences_(std::move(preferences)), key_(std::move(key)) {}

std::optional<Json> PreferenceController::stored() const {
    return preferences_ ? preferences_->value(key_) : std::nullopt;
}

QCoro::Task<void> PreferenceController::store(Json value) {
    const QPointer<PreferenceController> self(this);
    if (!preferences_) {
        const PreferencesError missing(QStringLiteral("The app has no data folder to keep its settings in."));
        emit saveFailed(missing.message());
        throw missing;
    }
    const std::shared_ptr<Preferences> preferences = preferences_;
    try {
        auto awaited = preferences->setValue(key_, std::move(value));
        co_await awaited;
    } catch (const FileSystemError &e) {
        // The store has logged the failure; the user hears of it through the watchers of this signal.
        if (self)
            emit self->saveFailed(e.message());
        throw;
    }
}

}  // namespace pelto
