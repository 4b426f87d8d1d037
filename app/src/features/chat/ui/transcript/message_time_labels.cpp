/*
 * Turns a message's time into the day, time and full-date texts of the transcript. Each label
 * picks a pattern for the language and formats the time through one helper, which converts it to
 * local time first. The overloads without texts use the app's current language and, for the day
 * label, the current moment; the others take these as arguments and hold the logic.
 */
#include "features/chat/ui/transcript/message_time_labels.h"

#include "l10n/app_localizations.h"
#include "shared/models/app_language.h"

namespace pelto {

namespace {

// QLocale offers no pattern for a skeleton, so each language's patterns are written out as the
// standard date-format data gives them: weekday and month abbreviated, the day without padding.
struct DatePatterns {
    QString monthDay;
    QString shortMonthDay;
    QString yearMonthDay;
    QString time;
};

// Every language other than Chinese gets the English patterns. The AM/PM marker in a time pattern
// makes Qt count h on a 12-hour clock, so 15:07 becomes 3:07.
DatePatterns patternsFor(const AppLocalizations &texts) {
    if (texts.isChinese())
        return {QStringLiteral("M月d日 ddd"), QStringLiteral("M月d日"), QStringLiteral("yyyy年M月d日 ddd"),
                QStringLiteral("aph:mm")};
    return {QStringLiteral("ddd, MMM d"), QStringLiteral("MMM d"), QStringLiteral("ddd, MMM d, yyyy"),
            QStringLiteral("h:mm AP")};
}

QString formattedInLocale(const AppLocalizations &texts, const QDateTime &time, const QString &pattern) {
    return intlLocale(texts).toString(time.toLocalTime(), pattern);
}

}  // namespace

QString messageDayLabel(const AppLocalizations &texts, const QDateTime &time, const QDateTime &now) {
    // Both times are reduced to local dates before comparing, so 23:00 seen at 00:05 is already
    // yesterday.
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return texts.transcriptToday();
    // Tested before the year, so December 31 seen on January 1 reads "Yesterday" and not a date
    // with its year.
    if (day == today.addDays(-1))
        return texts.transcriptYesterday();
    const DatePatterns patterns = patternsFor(texts);
    return formattedInLocale(texts, time, day.year() == today.year() ? patterns.monthDay : patterns.yearMonthDay);
}

QString messageDayLabel(const QDateTime &time) {
    return messageDayLabel(AppLocalizations::current(), time, QDateTime::currentDateTime());
}

QString messageTimeLabel(const AppLocalizations &texts, const QDateTime &time) {
    return formattedInLocale(texts, time, patternsFor(texts).time);
}

QString messageTimeLabel(const QDateTime &time) { return messageTimeLabel(AppLocalizations::current(), time); }

// Leaves out the weekday and year, as in "Dec 16 3:07 PM".
QString monthDayTimeLabel(const QDateTime &time) {
    const AppLocalizations &texts = AppLocalizations::current();
    return formattedInLocale(texts, time, patternsFor(texts).shortMonthDay) + u' ' + messageTimeLabel(texts, time);
}

// Always includes the year, even the current one, unlike the day label.
QString messageFullTime(const AppLocalizations &texts, const QDateTime &time) {
    return formattedInLocale(texts, time, patternsFor(texts).yearMonthDay) + u' ' + messageTimeLabel(texts, time);
}

QString messageFullTime(const QDateTime &time) { return messageFullTime(AppLocalizations::current(), time); }

}  // namespace pelto
