// Times PickNextPicture in a folder of 10 000 pictures of which the first 5 000 listed are in the
// history: the walk counts 5 000 showings before it finds the next picture.
//
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build-release --target bench_rotation
//   build-release/bench/rotation/bench_rotation [pictures] [runs]
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <sqlite3.h>
#include <vector>

namespace {

// Errors would spoil the figures: print them.
class PrintedMessages : public tockel::MessageBoxes
{
public:
    // Prints the text and returns defaultAnswer, so no box waits for an answer and the run goes
    // on.
    tockel::MessageAnswer show(const tockel::MessageRequest &request) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return tockel::defaultAnswer(request);
    }
};

bool makeDatabase(const QString &file)
{
    // The schema path comes from the build as TOCKEL_SCHEMA_FILE. The whole file runs as one batch
    // of statements against the new database file.
    QFile schema(QStringLiteral(TOCKEL_SCHEMA_FILE));
    if (!schema.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sql = schema.readAll();
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK
        && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Called even when the open failed, since sqlite3_open can hand back a handle that still needs
    // closing; closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

// Records the first `count` pictures in listing order as shown, in one transaction.
bool recordFirst(const QString &dbFile, const QString &folder, int count, QString &next)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(dbFile).constData(), &db) != SQLITE_OK)
        return false;
    // One transaction around all the inserts, so thousands of rows make one commit instead of one
    // commit each.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into HveApp(filename) values(?)", -1, &insert, nullptr);
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    int recorded = 0;
    // Entries come in readdir order, and anything without ".jpg", "." and ".." included, is
    // skipped. The first picture listed after the count recorded ones is returned through next as
    // the expected pick.
    while (const dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(QStringLiteral(".jpg")))
            continue;
        const QByteArray path = (folder + QLatin1Char('/') + name).toUtf8();
        // The check comes before the insert, so exactly count paths are stored, and the one after
        // them is only remembered.
        if (recorded == count) {
            next = QString::fromUtf8(path);
            break;
        }
        sqlite3_bind_text(insert, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        ++recorded;
    }
    closedir(dir);
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    // Also fails when the folder lists fewer than count pictures.
    return ok && recorded == count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // At least 2 pictures, so that the history, half of them, holds at least 1; at least 1 timed
    // run.
    const int pictures = argc > 1 ? std::max(2, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 21;
    const double targetMs = 20.0;

    PrintedMessages messages;
    tockel::seams().messages = &messages;

    QTemporaryDir dir;
    // The global AppFolder points at the temporary folder with a trailing slash, so the database
    // and pictures live there and are deleted along with dir.
    AppFolder = dir.path() + QLatin1Char('/');
    const QString dbFile = AppFolder + QStringLiteral("DB1.MDB");
    const QString folder = AppFolder + QStringLiteral("WallPaper");
    if (!dir.isValid() || !makeDatabase(dbFile) || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot set up the folder\n");
        return 2;
    }
    // Empty files named picture00000.jpg upward, zero-padded to five digits. Each file closes when
    // it goes out of scope.
    for (int i = 0; i < pictures; ++i) {
        QFile file(folder + QStringLiteral("/picture%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 2;
    }
    QString expected;
    if (!recordFirst(dbFile, folder, pictures / 2, expected))
        return 2;

    TDataModule1 module;
    // The new database file is passed as Data Source inside the connection string.
    module.ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + dbFile
        + QStringLiteral(";Persist Security Info=False"));
    DataModule1 = &module;

    std::vector<double> times;
    TCalendar calendar;
    // One extra run: run 0 is timed but discarded, so times ends with runs values. Any pick other
    // than expected exits with 2.
    for (int run = 0; run < runs + 1; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString picked = calendar.PickNextPicture(folder);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (picked != expected) {
            std::fprintf(stderr, "unexpected pick %s\n", qPrintable(picked));
            return 2;
        }
        if (run > 0) // the first run warms the caches
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    // With 21 runs, index 10 is the middle of the sorted times. The exit code is 1 when the median
    // exceeds 20 ms.
    const double median = times[times.size() / 2];
    std::printf(
        "PickNextPicture, %d pictures, %d in the history, %d runs\n", pictures, pictures / 2, runs);
    std::printf("  min %.2f ms  median %.2f ms  max %.2f ms  (target: at most %.0f ms) %s\n",
        times.front(), median, times.back(), targetMs, median <= targetMs ? "met" : "MISSED");
    // Cleared before module is destroyed, so the global never points at an object that no longer
    // exists.
    DataModule1 = nullptr;
    return median <= targetMs ? 0 : 1;
}
