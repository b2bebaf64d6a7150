// The due check and the today count with 10 000 reminders in each table, none of them due: the
// check with the connection open, and right after it was closed (as after a wallpaper change,
// which closes it). Prints the processor time the check takes on its thread, which other programs
// on the machine do not inflate, and the wall time beside it; exits with 1 when a median of the
// processor time is above its budget.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_due
//   build-release/bench/due/bench_due
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "core/DueMinutes.h"
#include "tests/support/Fakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <ctime>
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

Figures figures(QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return { ms.first(), ms.at(ms.size() / 2), ms.last() };
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Measured
{
    Figures cpu;
    Figures wall;
};

// before runs untimed ahead of each timed run.
Measured measure(const std::function<void()> &run, const std::function<void()> &before = {})
{
    run(); // warm-up: opens the connection, fills the caches
    QList<double> cpu;
    QList<double> wall;
    for (int i = 0; i < Runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        run();
        wall << timer.nsecsElapsed() / 1e6;
        cpu << threadCpuMs() - cpuStart;
    }
    return { figures(cpu), figures(wall) };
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
    // As Timer3 runs it: the last check was the minute before, so this one covers one minute.
    tockel::DueMinutes minutes;
    const auto minuteBefore
        = [&] { minutes.checked(tockel::DueMinutes::minuteOf(seams.clock.current) - 1); };
    const auto check = [&] { TCalendar().FireDueReminders(player, minutes, {}); };
    const Measured dueOpen = measure(check, minuteBefore);
    const Measured dueClosed = measure(check, [&] {
        minuteBefore();
        DataModule1->ADOConnection1.close();
    });
    const Measured count = measure([&] { today = TCalendar().HasRemindersToday(); });

    QTextStream out(stdout);
    const auto number = [](double ms) { return QString::number(ms, 'f', 2); };
    const auto line = [&](const char *name, const Measured &m) {
        out << name << ": processor median " << number(m.cpu.median) << " ms (min "
            << number(m.cpu.min) << ", max " << number(m.cpu.max) << "), wall median "
            << number(m.wall.median) << " ms (min " << number(m.wall.min) << ", max "
            << number(m.wall.max) << "); budget " << BudgetMs << " ms\n";
    };
    line("FireDueReminders, connection open  ", dueOpen);
    line("FireDueReminders, connection closed", dueClosed);
    line("HasRemindersToday                  ", count);
    if (!seams.messages.shown.isEmpty() || !today) {
        out << "unexpected: " << seams.messages.shown.size() << " boxes, today " << today << "\n";
        return 2;
    }
    const bool inBudget = dueOpen.cpu.median <= BudgetMs && dueClosed.cpu.median <= BudgetMs
        && count.cpu.median <= BudgetMs;
    return inBudget ? 0 : 1;
}
