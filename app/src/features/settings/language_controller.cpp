#include "features/settings/language_controller.h"

namespace pelto {

LanguageController::LanguageController(std::shared_ptr<Preferences> preferences, QObject *parent)
    : PreferenceController(std::move(preferences), QStringLiteral("language.v1"), parent) {
    if (const std::optional<Json> value = stored(); value && value->is_string())
        state_ = appLanguageFromName(value->get<QString>()).value_or(AppLanguage::system);
}

QCoro::Task<void> LanguageController::setLanguage(AppLanguage language) {
    state_ = language;
    emit changed();
    return store(Json(appLanguageName(language)));
}

}  // namespace pelto
