#pragma once
// The locale the app runs in. The app has texts in two languages, so a system locale is resolved to
// one of them: English, Chinese, or Chinese in the Traditional script. The system's region comes
// along only when the system speaks the resolved language: it decides how figures are written, and a
// French region under English texts would write English words with French figures.

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace pelto {

struct AppLocale {
    QLocale::Language language = QLocale::English;
    QLocale::Script script = QLocale::AnyScript;
    QLocale::Territory region = QLocale::AnyTerritory;

    // The locale figures are written in: "zh_HK" for Chinese in Hong Kong or Macao, "zh_TW" for any
    // other Chinese, else the language's code followed by "_" and the region's when there is one.
    QString intlName() const;
    QLocale intl() const { return QLocale(intlName()); }
    bool isChinese() const { return language == QLocale::Chinese; }

    bool operator==(const AppLocale &) const = default;
};

// The forced locale when there is one; else the system's locale when its language is English or
// Chinese (with its script and region); else English without a region.
AppLocale resolveAppLocale(const std::optional<AppLocale> &forced, const QLocale &system = QLocale::system());

// `count` with its digits grouped as the locale writes them, no fraction.
QString formatCount(qint64 count, const AppLocale &locale);
QString formatCount(qint64 count);
// The names joined with "、" in Chinese and ", " otherwise.
QString joinNames(const QStringList &names, const AppLocale &locale);
QString joinNames(const QStringList &names);

}  // namespace pelto
