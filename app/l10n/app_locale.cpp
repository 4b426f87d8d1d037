/*
 * Settles on a locale the app has texts for, and writes counts and lists of names by its rules.
 * The overloads without a locale ask AppLocalizations for the current one at each call, so they
 * follow a change of locale at once.
 */
#include "app_locale.h"

#include "app_localizations.h"

namespace pelto {

QString AppLocale::intlName() const {
    // The script plays no part here, so Chinese with the region China also gets "zh_TW".
    if (language == QLocale::Chinese)
        return region == QLocale::HongKong || region == QLocale::Macao ? QStringLiteral("zh_HK")
                                                                       : QStringLiteral("zh_TW");
    const QString code = QLocale::languageToCode(language);
    if (region == QLocale::AnyTerritory)
        return code;
    // English in Canada gives "en_CA".
    return code + QLatin1Char('_') + QLocale::territoryToCode(region);
}

AppLocale resolveAppLocale(const std::optional<AppLocale> &forced, const QLocale &system) {
    if (forced)
        return *forced;
    // The system's script is dropped, so English locales of one region compare equal.
    if (system.language() == QLocale::English)
        return {QLocale::English, QLocale::AnyScript, system.territory()};
    if (system.language() == QLocale::Chinese) {
        // Only the Traditional script has a catalogue of its own; the Simplified one is read as Chinese.
        const QLocale::Script script =
            system.script() == QLocale::TraditionalHanScript ? QLocale::TraditionalHanScript : QLocale::AnyScript;
        return {QLocale::Chinese, script, system.territory()};
    }
    // A French system ends here and gets the defaults, without its region.
    return {};
}

QString formatCount(qint64 count, const AppLocale &locale) { return locale.intl().toString(count); }

QString formatCount(qint64 count) { return formatCount(count, AppLocalizations::locale()); }

QString joinNames(const QStringList &names, const AppLocale &locale) {
    return names.join(locale.isChinese() ? QStringLiteral("、") : QStringLiteral(", "));
}

QString joinNames(const QStringList &names) { return joinNames(names, AppLocalizations::locale()); }

}  // namespace pelto
