// Opening today's list with 2 358 reminders due today: the time to rebuild its snapshot and show
// it, and the commits that the rebuild makes (each commit syncs the file to the disk). Prints the
// processor and wall time of each opening as min and median; the folder is made under TMPDIR, so
// that decides the disk.
//   build-bench/bench/today/bench_today [runs, default 5]
#include "core/AdoTable.h"
#include "core/Data.h"
#include "forms/Unit1.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>

using namespace tockel::test;

namespace {

constexpr int DueToday = 2358;

int countCommit(void *count)
{
    ++*static_cast<int *>(count);
    return 0;
}

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    FakeSeams seams;
    seams.clock.current = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    AppFolderFixture folder;
    folder.exec(QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c "
                               "where x<%1) insert into Everyday(Title,Task,AlarmTime) select "
                               "'Title '||x, 'Task of reminder '||x, '2024-01-01 08:00:00' from c")
                    .arg(DueToday));
    int commits = 0;
    const QVariant handle = DataModule1->ADOConnection1.database().driver()->handle();
    sqlite3_commit_hook(*static_cast<sqlite3 *const *>(handle.data()), countCommit, &commits);

    std::vector<double> cpu, wall;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        commits = 0;
        QElapsedTimer timer;
        const double start = threadCpuMs();
        timer.start();
        auto form = std::make_unique<TForm2>();
        form->FormCreate();
        rows = form->ADOTable1->recordCount();
        form.reset();
        wall.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(threadCpuMs() - start);
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    std::printf("today's list, %d rows: processor min %.1f ms, median %.1f ms; wall min %.1f ms, "
                "median %.1f ms; %d commit(s) a rebuild; %lld boxes\n",
        rows, cpu.front(), cpu[cpu.size() / 2], wall.front(), wall[wall.size() / 2], commits,
        qlonglong(seams.messages.shown.size()));
    return rows == DueToday && seams.messages.shown.isEmpty() ? 0 : 1;
}
