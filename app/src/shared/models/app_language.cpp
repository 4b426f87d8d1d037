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

QLocale intlLocale(const AppLocalizations &texts, const QLocale &system) {
    if (!texts.isChinese())
        return QLocale(QLocale::English, QLocale::UnitedStates);
    const QLocale::Territory region = system.territory();
    const bool hongKong = region == QLocale::HongKong || region == QLocale::Macao;
    return QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, hongKong ? QLocale::HongKong : QLocale::Taiwan);
}

}  // namespace pelto
