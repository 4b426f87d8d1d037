#pragma once
// The app's language setting under "language.v1": the member's name as text, `system` by default.

#include "features/settings/preference_controller.h"
#include "shared/models/app_language.h"

namespace pelto {

class LanguageController : public PreferenceController {
    Q_OBJECT

public:
    explicit LanguageController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    // A text that names no member exactly (such as "English") reads as `system`.
    AppLanguage state() const { return state_; }
    // Publishes at once; the task completes when the value is stored.
    QCoro::Task<void> setLanguage(AppLanguage language);

private:
    AppLanguage state_ = AppLanguage::system;
};

}  // namespace pelto
