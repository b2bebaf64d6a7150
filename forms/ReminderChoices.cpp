/*
 * Each call builds a fresh list: the seven weekday names Monday first, or the texts 1 to 31.
 */
#include "forms/ReminderChoices.h"

QStringList weekdayNames()
{
    return { QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday"),
        QStringLiteral("Sunday") };
}

QStringList dayOfMonthTexts()
{
    QStringList days;
    for (int day = 1; day <= 31; ++day)
        days << QString::number(day);
    return days;
}
