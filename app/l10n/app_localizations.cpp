/*
 * Keeps the app's one current locale and finds the text catalogue for it. setLanguage goes through
 * setLocale, and current looks the catalogue up from the stored locale each time, so the two can't
 * drift apart. The locale is a plain global without a lock, so it must not be set while another
 * thread reads it.
 */
#include "app_localizations.h"

#include "app_localizations_en.h"
#include "app_localizations_zh.h"
#include "app_localizations_zh_hant.h"

#include <stdexcept>

namespace pelto {

namespace {
AppLocale gLocale;
}

const AppLocalizations &lookupAppLocalizations(const AppLocale &locale) {
    // Built on first use and kept until exit, so a reference from current outlives a language
    // change.
    static const AppLocalizationsEn english;
    static const AppLocalizationsZh chinese;
    static const AppLocalizationsZhHant traditionalChinese;
    // Has to come before the plain Chinese test, which would match too.
    if (locale.language == QLocale::Chinese && locale.script == QLocale::TraditionalHanScript)
        return traditionalChinese;
    if (locale.language == QLocale::English)
        return english;
    if (locale.language == QLocale::Chinese)
        return chinese;
    throw std::invalid_argument("The app has no texts for the locale " +
                                QLocale::languageToCode(locale.language).toStdString() + ".");
}

const AppLocalizations &AppLocalizations::current() { return lookupAppLocalizations(gLocale); }

void AppLocalizations::setLanguage(Language language) {
    setLocale(language == Language::chinese ? AppLocale{QLocale::Chinese, QLocale::TraditionalHanScript} : AppLocale{});
}

AppLocalizations::Language AppLocalizations::language() {
    return current().isChinese() ? Language::chinese : Language::english;
}

const AppLocale &AppLocalizations::locale() { return gLocale; }

void AppLocalizations::setLocale(const AppLocale &locale) {
    lookupAppLocalizations(locale);  // refuses a language without texts before anything changes
    gLocale = locale;
}

}  // namespace pelto
