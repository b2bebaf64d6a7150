// Converting a Jet 4 DB1.MDB with 10 000 reminders (2 000 of each kind, each with a 200-character
// memo and Windows paths, half of them with a CJK title) and 10 000 picture history entries:
// prints the wall time of each run, the program's peak memory and the reader child's.
//
//   cmake --preset bench && cmake --build --preset bench --target bench_jet
//   build-bench/bench/jet/bench_jet
#include "core/JetImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Five tables of this size make the 10 000 reminders that main reports as 5 * PerKind.
constexpr int PerKind = 2000;
// With five sorted runs, the printed median is times[2], the third.
constexpr int Runs = 5;

// Builds a column spec as [name, type] plus an optional third element such as a length or "auto";
// the default null extra leaves two elements.
QJsonArray column(const char *name, const char *type, QJsonValue extra = {})
{
    QJsonArray c { name, type };
    if (!extra.isNull())
        c << extra;
    return c;
}

// extra picks the table's shape: "AlarmWeek" or "AlarmDay" add an int column, "AlarmDate" replaces
// AlarmTime with AlarmDate, and "" keeps only AlarmTime; first is the first row's ID.
QJsonObject reminders(const char *name, const char *extra, int first)
{
    QJsonArray columns { column("ID", "long", "auto"), column("Title", "text", 50),
        column("Task", "memo") };
    const bool number = QByteArray(extra) == "AlarmWeek" || QByteArray(extra) == "AlarmDay";
    if (number)
        columns << column(extra, "int");
    columns << column(QByteArray(extra) == "AlarmDate" ? "AlarmDate" : "AlarmTime", "datetime")
            << column("voice", "text", 255) << column("picture", "text", 255);
    QJsonArray rows;
    for (int i = 0; i < PerKind; ++i) {
        // Odd rows get the CJK title, and the memo is 200 copies of one letter cycling from a to
        // z.
        QJsonArray row { first + i,
            (i % 2 ? QStringLiteral("提醒 %1") : QStringLiteral("Reminder %1")).arg(i),
            QString(200, QChar(u'a' + i % 26)) };
        // Both the week and the day column get 1 to 7.
        if (number)
            row << 1 + i % 7;
        // Gives months 01 to 09, days 10 to 19, hours 10 to 19 and minutes 10 to 59; for example,
        // i = 23 gives "2018-06-13 13:33:00".
        row << QStringLiteral("20%1-0%2-1%3 1%4:%5:00")
                   .arg(10 + i % 15)
                   .arg(1 + i % 9)
                   .arg(i % 10)
                   .arg(i % 10)
                   .arg(10 + i % 50);
        // Paths cycle through 50 names, so many rows share each path.
        row << QStringLiteral("C:\\Sounds\\s%1.wav").arg(i % 50)
            << QStringLiteral("C:\\Pictures\\p%1.jpg").arg(i % 50);
        rows << row;
    }
    return QJsonObject { { "name", name }, { "columns", columns }, { "rows", rows } };
}

// who is RUSAGE_SELF or RUSAGE_CHILDREN; main divides ru_maxrss by 1024 to print MiB.
long peakKb(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// The reader's own peak, from one more run of it alone, its output thrown away.
long readerPeakKb(const QString &jetPath)
{
    // File descriptor 1 is opened on /dev/null, so the reader's output is discarded.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray program = TOCKEL_JET_READER;
    const QByteArray file = QFile::encodeName(jetPath);
    char *const args[] = { const_cast<char *>(program.constData()),
        const_cast<char *>(file.constData()), nullptr };
    pid_t pid = 0;
    // If the spawn fails, there is no child to wait for, so the function returns -1.
    const int spawned = posix_spawn(&pid, program.constData(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    // wait4 reports this child's own usage, not a figure shared with the fixture maker.
    if (wait4(pid, &status, 0, &usage) != pid)
        return -1;
    return usage.ru_maxrss;
}

} // namespace

// Writes the 10 000-reminder Jet file (run as a child, so that building it does not count in the
// program's peak memory).
int makeFixture(const QString &jetPath, const QString &specPath)
{
    // One single-column row per picture history entry.
    QJsonArray history;
    for (int i = 0; i < 10000; ++i)
        history << QJsonArray { QStringLiteral("C:\\WallPaper\\picture %1.jpg").arg(i) };
    // All five reminder tables number their IDs from 1, and HveApp holds the history.
    const QJsonObject layout { { "tables",
        QJsonArray { reminders("TaskAlarm", "", 1), reminders("Everyday", "", 1),
            reminders("AlarmTaskWeek", "AlarmWeek", 1), reminders("AlarmTaskMonth", "AlarmDay", 1),
            reminders("AlarmTaskYear", "AlarmDate", 1),
            QJsonObject { { "name", "HveApp" },
                { "columns", QJsonArray { column("filename", "text", 255) } },
                { "rows", history } } } } };
    QFile specFile(specPath);
    // If the spec cannot be written, the function returns 1 before the writer runs.
    if (!specFile.open(QIODevice::WriteOnly))
        return 1;
    specFile.write(QJsonDocument(layout).toJson(QJsonDocument::Compact));
    specFile.close();
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The Python script builds the Jet file from the JSON spec; a wait over 300 000 ms (five
    // minutes) or a nonzero exit returns 1.
    writer.start("python3", { TOCKEL_JET_FIXTURE, jetPath, specPath });
    return writer.waitForFinished(300000) && writer.exitCode() == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // This is the child mode that main starts on itself, so building the fixture stays out of
    // RUSAGE_SELF.
    if (argc == 4 && QByteArray(argv[1]) == "--fixture")
        return makeFixture(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString specPath = dir.filePath("tables.json");
    const QString jetPath = dir.filePath("source.mdb");
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    // The child gets up to ten minutes, and its output passes through to this console.
    maker.start(QCoreApplication::applicationFilePath(), { "--fixture", jetPath, specPath });
    if (!maker.waitForFinished(600000) || maker.exitCode() != 0) {
        out << "the fixture could not be written\n";
        return 1;
    }
    out << "Jet file: " << QFileInfo(jetPath).size() / 1024 << " KiB, " << 5 * PerKind
        << " reminders, 10000 history entries\n";

    QList<qint64> times;
    for (int run = 0; run < Runs; ++run) {
        // Each run converts a fresh copy in its own folder, so no run starts from an earlier run's
        // files.
        const QString folder = dir.filePath(QString::number(run)) + '/';
        QDir().mkpath(folder);
        QFile::copy(jetPath, folder + "DB1.MDB");
        QElapsedTimer timer;
        timer.start();
        // Only the conversion is timed; the copy is done before the timer starts.
        const tockel::jet::Conversion conversion
            = tockel::jet::convertJetDatabase(folder + "DB1.MDB", TOCKEL_JET_READER, folder);
        times << timer.elapsed();
        // Any result other than Converted ends the benchmark with exit code 1.
        if (conversion.result != tockel::jet::Conversion::Result::Converted) {
            out << "conversion failed: " << conversion.message << "\n";
            return 1;
        }
        out << "run " << run + 1 << ": " << times.last() << " ms\n";
    }
    std::sort(times.begin(), times.end());
    out << "median " << times[Runs / 2] << " ms\n";
    // The reader's peak comes from one extra run made here, after the timed conversions.
    out << "peak memory: program " << peakKb(RUSAGE_SELF) / 1024 << " MiB, reader child "
        << readerPeakKb(jetPath) / 1024 << " MiB\n";
    return 0;
}
