/*
 * Turns each reminder kind into the text of a query condition: termsOf lists the column
 * expressions a kind's rule compares, valueOf takes the matching part of the date, and
 * fallsOnCondition joins the comparisons with " and ". whereFallsOn adds the " where " keyword,
 * while reminderTable and reminderTimeColumn name the table and time column each kind is kept in.
 */
#include "core/ReminderKinds.h"

#include <QStringList>

namespace tockel {

namespace {

enum class DatePart { Year, Month, Day, Weekday };

// One comparison of a rule: a column expression equal to a part of the date.
struct Term
{
    const char *expression;
    DatePart part;
};

// The rule of each kind, in the order its condition is written.
QList<Term> termsOf(ReminderKind kind)
{
    // Daily has no terms, so its condition is empty and no date narrows it.
    switch (kind) {
    case ReminderKind::Once:
        return { { "year(AlarmTime)", DatePart::Year }, { "month(AlarmTime)", DatePart::Month },
            { "day(AlarmTime)", DatePart::Day } };
    case ReminderKind::Daily:
        return {};
    case ReminderKind::Weekly:
        // Monday 1 ... Sunday 7.
        return { { "AlarmWeek", DatePart::Weekday } };
    case ReminderKind::Monthly:
        return { { "AlarmDay", DatePart::Day } };
    case ReminderKind::Yearly:
        // Yearly compares AlarmDate, the same column reminderTimeColumn gives for this kind.
        return { { "day(AlarmDate)", DatePart::Day }, { "month(AlarmDate)", DatePart::Month } };
    }
    return {};
}

int valueOf(DatePart part, const QDate &date)
{
    switch (part) {
    case DatePart::Year:
        return date.year();
    case DatePart::Month:
        return date.month();
    case DatePart::Day:
        return date.day();
    case DatePart::Weekday:
        return date.dayOfWeek();
    }
    return 0;
}

// Of the kinds here, only Once has year, month and day together, so only its condition can be
// spelled with padded digits.
bool isWholeDate(const QList<Term> &terms)
{
    bool year = false;
    bool month = false;
    bool day = false;
    for (const Term &term : terms) {
        year = year || term.part == DatePart::Year;
        month = month || term.part == DatePart::Month;
        day = day || term.part == DatePart::Day;
    }
    return year && month && day;
}

} // namespace

QString reminderTable(ReminderKind kind)
{
    switch (kind) {
    case ReminderKind::Once:
        return QStringLiteral("TaskAlarm");
    case ReminderKind::Daily:
        return QStringLiteral("Everyday");
    case ReminderKind::Weekly:
        return QStringLiteral("AlarmTaskWeek");
    case ReminderKind::Monthly:
        return QStringLiteral("AlarmTaskMonth");
    case ReminderKind::Yearly:
        return QStringLiteral("AlarmTaskYear");
    }
    return {};
}

QString reminderTimeColumn(ReminderKind kind)
{
    return kind == ReminderKind::Yearly ? QStringLiteral("AlarmDate") : QStringLiteral("AlarmTime");
}

bool countedAtStartUp(ReminderKind kind)
{
    return kind != ReminderKind::Daily;
}

QString fallsOnCondition(ReminderKind kind, const QDate &date, DateSpelling spelling)
{
    const QList<Term> terms = termsOf(kind);
    // For Once on 5 March 2024 with Digits: "year(AlarmTime)=2024 and month(AlarmTime)=03 and
    // day(AlarmTime)=05". Yearly on the same date stays "day(AlarmDate)=5 and month(AlarmDate)=3",
    // because it has no year term.
    const bool digits = spelling == DateSpelling::Digits && isWholeDate(terms);
    QStringList parts;
    for (const Term &term : terms) {
        const int value = valueOf(term.part, date);
        const bool twoDigits
            = digits && (term.part == DatePart::Month || term.part == DatePart::Day);
        parts << QLatin1String(term.expression) + QLatin1Char('=')
                + (twoDigits ? QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'))
                             : QString::number(value));
    }
    return parts.join(QStringLiteral(" and "));
}

QString whereFallsOn(ReminderKind kind, const QDate &date, DateSpelling spelling)
{
    const QString condition = fallsOnCondition(kind, date, spelling);
    // An empty condition, which only Daily gives, yields an empty string rather than a bare "
    // where ".
    return condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition;
}

} // namespace tockel
