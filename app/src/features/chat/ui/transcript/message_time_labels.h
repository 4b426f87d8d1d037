#pragma once
// How the transcript writes when a message was sent: the day above a day's first message, the time
// beside a user message and the full date and time in its tooltip. All three are local times in
// the number-and-date locale of the app's language.

#include <QDateTime>
#include <QString>

namespace pelto {

class AppLocalizations;

// "Today", "Yesterday", else the weekday, month and day, with the year when it is not this year's.
QString messageDayLabel(const QDateTime &time);
QString messageDayLabel(const AppLocalizations &texts, const QDateTime &time, const QDateTime &now);
// Hour and minute, with the day period where the language uses a 12-hour clock.
QString messageTimeLabel(const QDateTime &time);
QString messageTimeLabel(const AppLocalizations &texts, const QDateTime &time);
// The abbreviated month and the day, then the time: when a prompt was put aside.
QString monthDayTimeLabel(const QDateTime &time);
// The day with its year, then the time.
QString messageFullTime(const QDateTime &time);
QString messageFullTime(const AppLocalizations &texts, const QDateTime &time);

}  // namespace pelto
