#include "shared/models/app_language.h"

namespace pelto {

QString appLanguageName(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::english:
        return QStringLiteral("english");
    case AppLanguage::traditionalChinese:
        return QStringLiteral("traditionalChinese");
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> appLanguageFromName(const QString &name) {
    for (AppLanguage language : {AppLanguage::system, AppLanguage::english, AppLanguage::traditionalChinese})
        if (appLanguageName(language) == name)
            return language;
    return std::nullopt;
}

std::optional<QLocale> appLanguageLocale(AppLanguage language) {
    switch (language) {
    case AppLanguage::system:
        return std::nullopt;
    case AppLanguage::english:
        return QLocale(QLocale::English);
    case AppLanguage::traditionalChinese:
        return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::AnyTerritory);
    }
    return std::nullopt;
}

std::optional<AppLocale> appLanguageAppLocale(AppLanguage language) {
    const std::optional<QLocale> locale = appLanguageLocale(language);
    if (!locale)
        return std::nullopt;
    return AppLocale{locale->language(), locale->script(), QLocale::AnyTerritory};
}

QLocale intlLocale(const AppLocalizations &texts, const QLocale &system) {
    if (!texts.isChinese())
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return AppLocale{QLocale::Chinese, QLocale::TraditionalHanScript, system.territory()}.intl();
}

}  // namespace pelto
