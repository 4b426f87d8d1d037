#include "app_localizations.h"

#include "app_localizations_en.h"
#include "app_localizations_zh.h"

namespace pelto {

namespace {
AppLocalizations::Language gLanguage = AppLocalizations::Language::english;
}

const AppLocalizations &AppLocalizations::current() {
    static const AppLocalizationsEn english;
    static const AppLocalizationsZh chinese;
    if (gLanguage == Language::chinese)
        return chinese;
    return english;
}

void AppLocalizations::setLanguage(Language language) { gLanguage = language; }

AppLocalizations::Language AppLocalizations::language() { return gLanguage; }

}  // namespace pelto
