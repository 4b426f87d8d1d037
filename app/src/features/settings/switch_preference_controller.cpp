/*
 * Lays a stored boolean over the default at construction, and publishes a change before handing it
 * to the store.
 */
#include "features/settings/switch_preference_controller.h"

namespace pelto {

SwitchPreferenceController::SwitchPreferenceController(std::shared_ptr<Preferences> preferences, QString key,
                                                       bool defaultValue, QObject *parent)
    : PreferenceController(std::move(preferences), std::move(key), parent), state_(defaultValue) {
    if (const std::optional<Json> value = stored(); value && value->is_boolean())
        state_ = value->get<bool>();
}

QCoro::Task<void> SwitchPreferenceController::set(bool on) {
    // Set before the signal, so a slot that calls state() reads the new value.
    state_ = on;
    emit changed();
    return store(Json(on));
}

}  // namespace pelto
