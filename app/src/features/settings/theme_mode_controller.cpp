/*
 * Converts the theme mode to text for the store and back. The constructor reads through fromName
 * and setThemeMode writes through name, so both directions share one set of texts.
 */
#include "features/settings/theme_mode_controller.h"

namespace pelto {

ThemeModeController::ThemeModeController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("theme_mode.v1"), parent) {
    if (const std::optional<Json> value = stored(); value && value->is_string())
        state_ = fromName(value->get<QString>()).value_or(ThemeMode::system);
}

QCoro::Task<void> ThemeModeController::setThemeMode(ThemeMode mode) {
    state_ = mode;
    emit changed();
    return store(Json(name(mode)));
}

QString ThemeModeController::name(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

// Finds the member by comparing name() of each listed mode. A new mode must join this list too, or
// its stored text would load as system.
std::optional<ThemeMode> ThemeModeController::fromName(const QString &name) {
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
        if (ThemeModeController::name(mode) == name)
            return mode;
    return std::nullopt;
}

}  // namespace pelto
