#pragma once
// The language of the app's texts.

#include <QLocale>
#include <QString>
#include <optional>

namespace pelto {

enum class AppLanguage { system, english, traditionalChinese };

QString appLanguageName(AppLanguage language);
std::optional<AppLanguage> appLanguageFromName(const QString &name);
// The locale the language stands for; none for `system`, which follows the system's language.
std::optional<QLocale> appLanguageLocale(AppLanguage language);

}  // namespace pelto
