// One due check and one today count with 10 000 reminders in each table, none of them due.
// Prints the times; exits with 1 when the median of either is above its budget.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_due
//   build-release/bench/due/bench_due
#include "core/CalendarClass.h"
#include "tests/support/Fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>

using namespace tockel::test;

namespace {

constexpr int RowsPerTable = 10000;
constexpr int Runs = 50;
constexpr double BudgetMs = 10.0;

// x counts 0 .. RowsPerTable-1 in each statement; the times avoid 14:30, the check's minute.
void fill(AppFolderFixture &app)
{
    const QString rows = QStringLiteral(
        "with recursive c(x) as (select 0 union all select x+1 from c where x<%1) ")
                             .arg(RowsPerTable - 1);
    const QString time = QStringLiteral(
        "printf('%02d:%02d:00', x%24, case when x%24=14 and x%60=30 then 31 else x%60 end)");
    const QString columns = QStringLiteral("'Title '||x, 'Task of reminder '||x, ");
    const QString paths
        = QStringLiteral(", '/home/user/sounds/chime.wav', '/home/user/pictures/p.jpg'");
    // Once: spread over the days of 2023 and 2024, a few on the checked day.
    app.exec(QStringLiteral("insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) ") + rows
        + QStringLiteral("select ") + columns
        + QStringLiteral("date('2023-01-01', '+'||(x%730)||' days')||' '||") + time + paths
        + QStringLiteral(" from c"));
    app.exec(QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) ") + rows
        + QStringLiteral("select ") + columns + QStringLiteral("'2024-01-01 '||") + time + paths
        + QStringLiteral(" from c"));
    app.exec(
        QStringLiteral("insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime,voice,picture) ")
        + rows + QStringLiteral("select ") + columns + QStringLiteral("x%7+1, '2024-01-01 '||")
        + time + paths + QStringLiteral(" from c"));
    app.exec(
        QStringLiteral("insert into AlarmTaskMonth(Title,Task,AlarmDay,AlarmTime,voice,picture) ")
        + rows + QStringLiteral("select ") + columns + QStringLiteral("x%31+1, '2024-01-01 '||")
        + time + paths + QStringLiteral(" from c"));
    app.exec(QStringLiteral("insert into AlarmTaskYear(Title,Task,AlarmDate,voice,picture) ") + rows
        + QStringLiteral("select ") + columns
        + QStringLiteral("date('2000-01-01', '+'||(x%3650)||' days')||' '||") + time + paths
        + QStringLiteral(" from c"));
}

struct Figures
{
    double min;
    double median;
    double max;
};

Figures measure(const std::function<void()> &run)
{
    run(); // warm-up: opens the connection, fills the caches
    QList<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms << timer.nsecsElapsed() / 1e6;
    }
    std::sort(ms.begin(), ms.end());
    return { ms.first(), ms.at(ms.size() / 2), ms.last() };
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeSeams seams;
    AppFolderFixture folder;
    fill(folder);
    FakePlayer player;

    bool today = false;
    const Figures due = measure([&] { TCalendar().FireDueReminders(player); });
    const Figures count = measure([&] { today = TCalendar().HasRemindersToday(); });

    QTextStream out(stdout);
    const auto line = [&](const char *name, const Figures &f) {
        out << name << ": min " << QString::number(f.min, 'f', 2) << " ms, median "
            << QString::number(f.median, 'f', 2) << " ms, max " << QString::number(f.max, 'f', 2)
            << " ms (budget " << BudgetMs << " ms)\n";
    };
    line("FireDueReminders ", due);
    line("HasRemindersToday", count);
    if (!seams.messages.shown.isEmpty() || !today) {
        out << "unexpected: " << seams.messages.shown.size() << " boxes, today " << today << "\n";
        return 2;
    }
    return due.median <= BudgetMs && count.median <= BudgetMs ? 0 : 1;
}
