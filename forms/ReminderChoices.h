// The weekday and day-of-month choices that the add and review dialogs offer, and what they say
// when a reminder has none.
#pragma once

#include <QString>
#include <QStringList>

// "Monday" ... "Sunday": the weekday number 1 ... 7 that AlarmWeek holds, as names.
QStringList weekdayNames();
// "1" ... "31".
QStringList dayOfMonthTexts();

inline const char *const NoWeekdayMessage = "Please choose the day of the week!";
inline const char *const NoDayOfMonthMessage = "Please choose the day of the month!";
