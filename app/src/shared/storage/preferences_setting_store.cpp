/*
 * Forwards string settings to the shared Preferences; setString hands on the store's own task, so
 * a failed write reaches the caller that awaits it.
 */
#include "shared/storage/preferences_setting_store.h"

namespace pelto {

PreferencesSettingStore::PreferencesSettingStore(std::shared_ptr<Preferences> preferences)
    : preferences_(std::move(preferences)) {}

QCoro::Task<std::optional<QString>> PreferencesSettingStore::getString(QString key) {
    co_return preferences_->getString(key);
}

QCoro::Task<void> PreferencesSettingStore::setString(QString key, QString value) {
    return preferences_->setString(key, value);
}

}  // namespace pelto
