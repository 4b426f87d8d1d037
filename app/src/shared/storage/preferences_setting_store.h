/*
 * Lets code that needs only text by key use the app's shared Preferences through the SettingStore
 * interface.
 */
#pragma once

#include <memory>

#include "shared/storage/preferences.h"
#include "shared/storage/setting_store.h"

namespace pelto {

// A SettingStore on the app's preferences store.
class PreferencesSettingStore : public SettingStore {
public:
    explicit PreferencesSettingStore(std::shared_ptr<Preferences> preferences);

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<void> setString(QString key, QString value) override;

private:
    // Shared, so the store lives at least as long as this adapter.
    std::shared_ptr<Preferences> preferences_;
};

}  // namespace pelto
