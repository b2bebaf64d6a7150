// Recording reminders: one parameterised insert per kind on ADOQueryTask.
#include "core/CalendarClass.h"

#include "core/Data.h"
#include "platform/Error.h"
#include "platform/Log.h"

namespace {

// Binds the five markers by name and runs the insert; false on any error.
bool insertReminder(const QString &statement, const QString &Title, const QString &Task,
    const QDateTime &AlarmTime, const QString &Voice, const QString &Picture)
{
    try {
        AdoQuery &query = DataModule1->ADOQueryTask;
        // ADOQueryTask is shared with other callers and may still be open, so it is closed before
        // its statement is replaced.
        query.close();
        query.setSql(statement);
        // The markers are bound by name, not by position. The statements list Title before Task,
        // so :p2 (the title) fills the first column, :p0 the second and :p1 the time.
        query.bindValue(QStringLiteral("p0"), Task);
        query.bindValue(QStringLiteral("p1"), AlarmTime);
        query.bindValue(QStringLiteral("p2"), Title);
        query.bindValue(QStringLiteral("p3"), Voice);
        query.bindValue(QStringLiteral("p4"), Picture);
        query.execSql();
        query.close();
        return true;
    } catch (const std::exception &e) {
        // Both catch blocks only log and fall through, so every failure reaches the caller as
        // false rather than as an exception.
        qCWarning(tockel::lcDb, "the reminder %s was not recorded: %s", qUtf8Printable(Title),
            qUtf8Printable(tockel::errorText(e)));
    } catch (...) {
        qCWarning(
            tockel::lcDb, "the reminder %s was not recorded: unknown error", qUtf8Printable(Title));
    }
    // This line is reached only after an exception, because success returns above; it leaves the
    // shared query closed after a failed run too.
    DataModule1->ADOQueryTask.close();
    return false;
}

// The closing parenthesis ends the values list that each statement opens with "values(".
const QString Markers = QStringLiteral(":p2,:p0,:p1,:p3,:p4)");

} // namespace

bool TCalendar::AddOnceReminder(const QString &Title, const QString &Task, const QString &Voice,
    const QString &Picture, const QDateTime &AlarmTime)
{
    return insertReminder(
        QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values(")
            + Markers,
        Title, Task, AlarmTime, Voice, Picture);
}

bool TCalendar::AddDailyReminder(const QString &Title, const QString &Task, const QString &Voice,
    const QString &Picture, const QDateTime &AlarmTime)
{
    return insertReminder(
        QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) values(")
            + Markers,
        Title, Task, AlarmTime, Voice, Picture);
}

bool TCalendar::AddWeeklyReminder(const QString &Title, const QString &Task, const QString &Voice,
    const QString &Picture, int Week, const QDateTime &AlarmTime)
{
    // Monday 1 ... Sunday 7: any other number would never fall due.
    if (Week < 1 || Week > 7) {
        qCWarning(tockel::lcDb, "the reminder %s was not recorded: its weekday %d is none",
            qUtf8Printable(Title), Week);
        return false;
    }
    // The weekday is written into the text, not bound; it has already been checked to be 1 to 7,
    // so only one digit goes in. For example, Week 3 gives "values(:p2,:p0,3,:p1,:p3,:p4)".
    return insertReminder(
        QStringLiteral("insert into  AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime,Voice,Picture) "
                       "values(:p2,:p0,%1,:p1,:p3,:p4)")
            .arg(Week),
        Title, Task, AlarmTime, Voice, Picture);
}

bool TCalendar::AddMonthlyReminder(const QString &Title, const QString &Task, const QString &Day,
    const QString &Voice, const QString &Picture, const QDateTime &AlarmTime)
{
    // The day must read as a whole number; the empty text of "no day chosen" stores nothing.
    bool ok = false;
    // For example, " 15 " reads as 15 and is stored. "" and "abc" set ok to false, and "32" fails
    // the range check below, so none of those is written.
    const int day = Day.trimmed().toInt(&ok);
    // Days 1 to 31; any other number would never fall due.
    if (!ok || day < 1 || day > 31) {
        qCWarning(tockel::lcDb,
            "the reminder %s was not recorded: its day \"%s\" is no day of a month",
            qUtf8Printable(Title), qUtf8Printable(Day));
        return false;
    }
    return insertReminder(
        QStringLiteral("insert into  AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime,Voice,Picture) "
                       "values(:p2,:p0,%1,:p1,:p3,:p4)")
            .arg(day),
        Title, Task, AlarmTime, Voice, Picture);
}

bool TCalendar::AddYearlyReminder(const QString &Title, const QString &Task, const QString &Voice,
    const QString &Picture, const QDateTime &AlarmDate)
{
    // The date takes the :p1 marker, so it fills the AlarmDate column, which sits third in the
    // column list.
    return insertReminder(
        QStringLiteral("insert into  AlarmTaskYear(Title,Task,AlarmDate,Voice,Picture) values(")
            + Markers,
        Title, Task, AlarmDate, Voice, Picture);
}
