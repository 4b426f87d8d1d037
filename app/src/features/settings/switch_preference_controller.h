#pragma once
// An on-or-off preference stored as a boolean; a missing or non-boolean value reads as the default.

#include "features/settings/preference_controller.h"

namespace pelto {

class SwitchPreferenceController : public PreferenceController {
    Q_OBJECT

public:
    SwitchPreferenceController(std::shared_ptr<Preferences> preferences, QString key, bool defaultValue,
                               QObject *parent = nullptr);

    bool state() const { return state_; }
    // Publishes at once; the task completes when the value is stored.
    QCoro::Task<void> set(bool on);

private:
    bool state_;
};

// Whether replies raise system notifications ("notifications.v1", on by default).
class NotificationsController : public SwitchPreferenceController {
    Q_OBJECT

public:
    explicit NotificationsController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr)
        : SwitchPreferenceController(std::move(preferences), QStringLiteral("notifications.v1"), true, parent) {}
    QCoro::Task<void> setEnabled(bool on) { return set(on); }
};

// Whether the settings window lists its advanced sections ("settings_show_advanced.v1", off by default).
class AdvancedSettingsController : public SwitchPreferenceController {
    Q_OBJECT

public:
    explicit AdvancedSettingsController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr)
        : SwitchPreferenceController(std::move(preferences), QStringLiteral("settings_show_advanced.v1"), false,
                                     parent) {}
    QCoro::Task<void> setShown(bool on) { return set(on); }
};

}  // namespace pelto
