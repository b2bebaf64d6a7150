// The five kinds of reminder and the rule by which each falls on a date. The due check, the
// start-up check (HasRemindersToday) and today's list all select with these conditions, so a new
// kind is added here (and in the recording and the schema) and nowhere else.
#pragma once

#include <QDate>
#include <QString>

namespace tockel {

enum class ReminderKind { Once, Daily, Weekly, Monthly, Yearly };

// In the order every selection goes through them.
inline constexpr ReminderKind ReminderKinds[] = { ReminderKind::Once, ReminderKind::Daily,
    ReminderKind::Weekly, ReminderKind::Monthly, ReminderKind::Yearly };

// The table of the kind's reminders.
QString reminderTable(ReminderKind kind);
// The column holding the kind's time of day (AlarmDate for the yearly kind, AlarmTime else).
QString reminderTimeColumn(ReminderKind kind);

// The start-up check asks whether a reminder falls on today, to play its sound and open today's
// list. It leaves out the daily kind by design: every-day reminders would make every start say so.
bool countedAtStartUp(ReminderKind kind);

// How the condition writes a whole date (year, month and day): as plain numbers, or as the digits
// of the date's "yyyyMMdd" text (month and day with their leading zeros), as the start-up check
// writes it.
enum class DateSpelling { Numbers, Digits };

// The SQL condition that selects the kind's reminders falling on date, such as
// "AlarmWeek=2"; empty when every reminder of the kind falls on every day.
QString fallsOnCondition(
    ReminderKind kind, const QDate &date, DateSpelling spelling = DateSpelling::Numbers);

// " where <condition>", or nothing for a kind whose reminders fall on every day.
QString whereFallsOn(
    ReminderKind kind, const QDate &date, DateSpelling spelling = DateSpelling::Numbers);

} // namespace tockel
