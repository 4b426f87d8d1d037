#include "shared/storage/preferences_setting_store.h"

namespace pelto {

PreferencesSettingStore::PreferencesSettingStore(std::shared_ptr<Preferences> preferences)
    : m_preferences(std::move(preferences)) {}

QCoro::Task<std::optional<QString>> PreferencesSettingStore::getString(QString key) {
    co_return m_preferences->getString(key);
}

QCoro::Task<void> PreferencesSettingStore::setString(QString key, QString value) {
    return m_preferences->setString(key, value);
}

}  // namespace pelto
