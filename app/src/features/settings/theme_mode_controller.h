#pragma once
// The app's theme mode under "theme_mode.v1": the member's name as text, `system` by default.

#include "features/settings/preference_controller.h"
#include "shared/theme/system_appearance.h"

namespace pelto {

class ThemeModeController : public PreferenceController {
    Q_OBJECT

public:
    explicit ThemeModeController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    ThemeMode state() const { return state_; }
    // Publishes at once; the task completes when the value is stored.
    QCoro::Task<void> setThemeMode(ThemeMode mode);

    static QString name(ThemeMode mode);
    // The member named exactly `name`; none for any other text.
    static std::optional<ThemeMode> fromName(const QString &name);

private:
    ThemeMode state_ = ThemeMode::system;
};

}  // namespace pelto
