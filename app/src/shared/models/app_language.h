#pragma once
// The language of the app's texts, and the locale its numbers are written in.

#include <QLocale>
#include <QString>
#include <optional>

#include "l10n/app_localizations.h"

namespace pelto {

enum class AppLanguage { system, english, traditionalChinese };

QString appLanguageName(AppLanguage language);
std::optional<AppLanguage> appLanguageFromName(const QString &name);
// The locale the language stands for; none for `system`, which follows the system's language.
std::optional<QLocale> appLanguageLocale(AppLanguage language);
// The same as the app's locale: the language and script without a region.
std::optional<AppLocale> appLanguageAppLocale(AppLanguage language);

// The locale numbers are written in beside `texts`: the Traditional Chinese texts write them as
// Hong Kong does when the system's region is Hong Kong or Macao (where the figures read differently
// from Taiwan's), else as Taiwan does; English texts write them in the English way.
QLocale intlLocale(const AppLocalizations &texts, const QLocale &system = QLocale::system());

}  // namespace pelto
