// The conversion of the Windows program's DB1.MDB (Jet 4) into Tockel's database: every value of
// every kind, the libmdb pitfalls (dates before 1900, 23:59:59.9), damaged and hostile files (the
// original left byte for byte), the backup's name, and the one box at start-up.
#include "core/JetImport.h"
#include "core/JetRead.h"
#include "core/Schema.h"
#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <bit>
#include <cmath>

using namespace tockel;
using jet::Conversion;

namespace {

// Paths set by the build; the fixture writer is a script run with python3.
const QString ReaderProgram = QStringLiteral(TOCKEL_JET_READER);
const QString FixtureWriter = QStringLiteral(TOCKEL_JET_FIXTURE);

// Joins column descriptions into one array for a table layout; each description is a name, a type
// and a width or "auto".
QJsonArray columns(std::initializer_list<QJsonArray> list)
{
    QJsonArray out;
    for (const QJsonArray &c : list)
        out << c;
    return out;
}

// Layout of a reminder table: ID, Title and Task, then the int column for "AlarmWeek" or
// "AlarmDay", then AlarmDate or AlarmTime, then voice and picture. "AlarmWeek" gives seven
// columns, "AlarmDate" six; titleWidth widens Title for the widened-title case.
QJsonArray reminderColumns(const QString &extra = {}, int titleWidth = 50)
{
    QJsonArray out = columns(
        { { "ID", "long", "auto" }, { "Title", "text", titleWidth }, { "Task", "memo" } });
    if (extra == QLatin1String("AlarmWeek") || extra == QLatin1String("AlarmDay"))
        out << QJsonArray { extra, "int" };
    out << QJsonArray { extra == QLatin1String("AlarmDate") ? "AlarmDate" : "AlarmTime",
        "datetime" };
    out << QJsonArray { "voice", "text", 255 } << QJsonArray { "picture", "text", 255 };
    return out;
}

QJsonObject table(const QString &name, const QJsonArray &cols, const QJsonArray &rows)
{
    return QJsonObject { { "name", name }, { "columns", cols }, { "rows", rows } };
}

// 1500 'm's, exactly 50 't's, and "0123456789" six times, which is 60 characters.
const QString LongMemo = QString(1500, QLatin1Char('m'));
const QString Title50 = QString(50, QLatin1Char('t'));
const QString Title60 = QStringLiteral("0123456789").repeated(6);

// Tockel's seven tables with known rows; names in the file's own letter cases.
QJsonObject standardSpec(bool compress)
{
    // Values follow reminderColumns: ID, Title, Task, AlarmTime, voice, picture; an empty
    // QJsonValue is a NULL. The ids 1, 3, 7 and 8 make 8 the largest, as the counter check
    // expects. Row 1's sound has the file Sounds/ding.wav, made in initTestCase, in another letter
    // case; its picture has no file.
    const QJsonArray once = {
        QJsonArray { 1, "Dentist", "Bring the card\r\nand \"O'Brien's\" note",
            "2024-03-05 09:30:00", "C:\\Program Files\\Tockel\\Sounds\\Ding.WAV",
            "C:\\Pics\\missing.jpg" },
        QJsonArray { 3, "空白の予定", "中文备注", "1899-12-29 06:00:00", "", "" },
        QJsonArray { 7, Title50, LongMemo, "2023-03-15 23:59:59.9", QJsonValue(), QJsonValue() },
        QJsonArray { 8, QJsonValue(), "", "2024-01-31 12:00:00", "", "" },
    };
    // The picture matches WallPaper/sunset.jpg only when letter case is ignored.
    const QJsonArray daily = { QJsonArray {
        2, "Stand up", "stretch", "1899-12-30 14:05:00", "", "C:\\Old\\WallPaper\\Sunset.JPG" } };
    // 3 is the weekday and 31 the day of the month; the times sit on 1899-12-30, day zero in
    // decodesStoredDateTimes.
    const QJsonArray weekly
        = { QJsonArray { 4, "Bins", "green bin", 3, "1899-12-30 07:00:00", "", "" } };
    const QJsonArray monthly
        = { QJsonArray { 6, "Rent 家賃", "", 31, "1899-12-30 08:15:00", "", "" } };
    // cake.bmp has no file, so it is the second missing file named in the message.
    const QJsonArray yearly
        = { QJsonArray { 5, "Birthday", "Mum", "1960-07-31 06:00:00", "", "C:\\Pics\\cake.bmp" } };
    // The first entry matches the wallpaper file; the second has none and is kept as it is.
    const QJsonArray history
        = { QJsonArray { "C:\\Old\\WallPaper\\sunset.jpg" }, QJsonArray { "C:\\gone.jpg" } };
    // The queries later use Tockel's own table names, and SQLite matches table names without
    // regard to case; the one row of "today" must not come over.
    return QJsonObject { { "compress", compress },
        { "tables",
            QJsonArray { table("TASKALARM", reminderColumns(), once),
                table("everyday", reminderColumns(), daily),
                table("AlarmTaskWeek", reminderColumns("AlarmWeek"), weekly),
                table("alarmtaskmonth", reminderColumns("AlarmDay"), monthly),
                table("AlarmTaskYear", reminderColumns("AlarmDate"), yearly),
                table("today", columns({ { "title", "text", 50 }, { "task", "memo" } }),
                    QJsonArray { QJsonArray { "snapshot", "left out" } }),
                table("hveapp", columns({ { "FileName", "text", 255 } }), history) } } };
}

// Writes a Jet 4 file from the layout with the project's fixture writer.
void writeJet(const QString &path, const QJsonObject &layout)
{
    // The layout goes to a JSON file beside the target, and the script writes the Jet file from
    // it. The JSON is then removed, so otherFiles finds only what the conversion leaves.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString specPath = path + QStringLiteral(".json");
    QFile specFile(specPath);
    QVERIFY(specFile.open(QIODevice::WriteOnly));
    specFile.write(QJsonDocument(layout).toJson());
    specFile.close();
    QProcess writer;
    writer.start(QStringLiteral("python3"), { FixtureWriter, path, specPath });
    QVERIFY(writer.waitForFinished(60000));
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
    QFile::remove(specPath);
}

// mdb-export's CSV of a table: the fixture is a database mdbtools' own tool reads.
QString mdbExport(const QString &path, const QString &tableName)
{
    QProcess exporter;
    exporter.start(QStringLiteral("mdb-export"), { path, tableName });
    if (!exporter.waitForFinished(60000) || exporter.exitCode() != 0)
        return QStringLiteral("mdb-export failed: ")
            + QString::fromUtf8(exporter.readAllStandardError());
    return QString::fromUtf8(exporter.readAllStandardOutput());
}

// A missing or unreadable file reads as empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first; an existing file is overwritten.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One value of the converted database, as SQLite's text of it ("NULL" for NULL).
QString sqlValue(const QString &database, const QString &select)
{
    QString value = QStringLiteral("<no row>");
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(select) && query.next())
                value
                    = query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

// Files in the folder other than those named.
QStringList otherFiles(const QString &folder, const QStringList &expected)
{
    // Hidden files count too, so a stray file with a leading dot is found.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

// Converts the standard fixture once in initTestCase and checks the result; each case that damages
// or varies the fixture builds its own copy in a folder of its own under m_dir. The last cases
// test the decoders and the reader protocol directly.
class TestJetImport : public QObject
{
    Q_OBJECT

private:
    // Holds every case's folder for the life of the test object.
    QTemporaryDir m_dir;
    // The standard fixture, converted once compressed and once not.
    QString m_folder[2];
    Conversion m_conversion[2];
    QByteArray m_original[2];

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(ReaderProgram).isExecutable(), qPrintable(ReaderProgram));
        // For each mode: make the files that the Windows paths should find, write the fixture,
        // check it with mdb-export, keep its bytes, then convert it in place.
        for (int compress = 0; compress < 2; ++compress) {
            const QString folder = m_dir.filePath(compress ? "compressed" : "plain") + '/';
            m_folder[compress] = folder;
            // Small files for the Windows paths in the fixture to be found by name.
            writeBytes(folder + "Sounds/ding.wav", "RIFF");
            writeBytes(folder + "WallPaper/sunset.jpg", "\xFF\xD8");
            writeJet(folder + "DB1.MDB", standardSpec(compress));
            // mdb-export reads the fixture (and shows the defects Tockel avoids).
            const QString once = mdbExport(folder + "DB1.MDB", "TASKALARM");
            QVERIFY2(once.contains(QStringLiteral("空白の予定")), qPrintable(once));
            // These checks show mdb-export's output for the 23:59:59.9 time and the date before
            // 1900; convertsEveryValue expects 2023-03-16 00:00:00 and 1899-12-29 06:00:00
            // instead.
            QVERIFY2(once.contains(QStringLiteral("\"01/00/00 00:00:00\"")), qPrintable(once));
            QVERIFY2(once.contains(QStringLiteral("24:00:00")), qPrintable(once));
            QVERIFY(mdbExport(folder + "DB1.MDB", "alarmtaskmonth").contains(",31,"));
            // Taken before the conversion, which puts Tockel's database in place of DB1.MDB.
            m_original[compress] = readAll(folder + "DB1.MDB");
            m_conversion[compress]
                = jet::convertJetDatabase(folder + "DB1.MDB", ReaderProgram, folder);
            // Later cases read these results, and a failure in initTestCase stops the whole test.
            QVERIFY2(m_conversion[compress].result == Conversion::Result::Converted,
                qPrintable(m_conversion[compress].message));
        }
    }

    // convertsEveryValue swaps "FOLDER/" for each fixture's folder before comparing.
    void convertsEveryValue_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("expected");
        const QString crlf = QStringLiteral("Bring the card\r\nand \"O'Brien's\" note");
        QTest::newRow("once: Latin title") << "select Title from TaskAlarm where ID=1"
                                           << "Dentist";
        QTest::newRow("once: CR LF and quotes in a memo")
            << "select Task from TaskAlarm where ID=1" << crlf;
        QTest::newRow("once: CJK title")
            << "select Title from TaskAlarm where ID=3" << QStringLiteral("空白の予定");
        QTest::newRow("once: CJK memo")
            << "select Task from TaskAlarm where ID=3" << QStringLiteral("中文备注");
        QTest::newRow("once: a date before 1900") << "select AlarmTime from TaskAlarm where ID=3"
                                                  << "1899-12-29 06:00:00";
        // The tenth of a second rounds the time up to midnight, which carries it into the 16th.
        QTest::newRow("once: 23:59:59.9 carries into the next day")
            << "select AlarmTime from TaskAlarm where ID=7"
            << "2023-03-16 00:00:00";
        QTest::newRow("once: a 50-character title")
            << "select Title from TaskAlarm where ID=7" << Title50;
        QTest::newRow("once: a 1 500-character memo")
            << "select Task from TaskAlarm where ID=7" << LongMemo;
        QTest::newRow("once: NULL text stays NULL")
            << "select coalesce(Title,'NULL') from TaskAlarm where ID=8"
            << "NULL";
        QTest::newRow("once: NULL path stays NULL")
            << "select coalesce(voice,'NULL') from TaskAlarm where ID=7"
            << "NULL";
        // A NULL Task would make the whole concatenation NULL and read "NULL", so "[]" shows that
        // the empty string came over as empty.
        QTest::newRow("once: empty text stays empty")
            << "select '[' || Task || ']' from TaskAlarm where ID=8"
            << "[]";
        QTest::newRow("once: day 31") << "select AlarmTime from TaskAlarm where ID=8"
                                      << "2024-01-31 12:00:00";
        QTest::newRow("once: a Windows path pointed at the file of that name")
            << "select voice from TaskAlarm where ID=1"
            << "FOLDER/Sounds/ding.wav";
        QTest::newRow("once: a Windows path with no file kept as it is")
            << "select picture from TaskAlarm where ID=1"
            << "C:\\Pics\\missing.jpg";
        QTest::newRow("daily: time only") << "select AlarmTime from Everyday where ID=2"
                                          << "1899-12-30 14:05:00";
        QTest::newRow("daily: a picture found in another letter case")
            << "select picture from Everyday where ID=2"
            << "FOLDER/WallPaper/sunset.jpg";
        QTest::newRow("weekly: weekday") << "select AlarmWeek from AlarmTaskWeek where ID=4"
                                         << "3";
        QTest::newRow("weekly: time") << "select AlarmTime from AlarmTaskWeek where ID=4"
                                      << "1899-12-30 07:00:00";
        QTest::newRow("monthly: day 31") << "select AlarmDay from AlarmTaskMonth where ID=6"
                                         << "31";
        QTest::newRow("monthly: mixed title")
            << "select Title from AlarmTaskMonth where ID=6" << QStringLiteral("Rent 家賃");
        QTest::newRow("yearly: date") << "select AlarmDate from AlarmTaskYear where ID=5"
                                      << "1960-07-31 06:00:00";
        QTest::newRow("history: found picture pointed at")
            << "select filename from HveApp where rowid=1"
            << "FOLDER/WallPaper/sunset.jpg";
        QTest::newRow("history: the rest kept") << "select filename from HveApp where rowid=2"
                                                << "C:\\gone.jpg";
        // Tockel's database has this table, but none of its rows is brought over.
        QTest::newRow("the snapshot table is left out") << "select count(*) from today"
                                                        << "0";
        QTest::newRow("every row of the once table") << "select count(*) from TaskAlarm"
                                                     << "4";
        // The largest id is 8, so SQLite's counter gives the next reminder 9.
        QTest::newRow("the counter goes on from the largest id")
            << "select seq from sqlite_sequence where name='TaskAlarm'"
            << "8";
    }

    // expected is changed in place and changed back after each mode, so the second mode starts
    // from "FOLDER/" again; for the plain mode, "FOLDER/Sounds/ding.wav" becomes
    // "<m_dir>/plain/Sounds/ding.wav".
    void convertsEveryValue()
    {
        QFETCH(QString, select);
        QFETCH(QString, expected);
        for (int compress = 0; compress < 2; ++compress) {
            const QString folder = m_folder[compress];
            expected.replace(QStringLiteral("FOLDER/"), folder);
            QCOMPARE(sqlValue(folder + "DB1.MDB", select), expected);
            expected.replace(folder, QStringLiteral("FOLDER/"));
        }
    }

    void keepsTheOriginalAndTellsWhatCameOver()
    {
        for (int compress = 0; compress < 2; ++compress) {
            const Conversion &conversion = m_conversion[compress];
            const QString folder = m_folder[compress];
            // The backup sits beside the original with ".jet-backup" added and holds it byte for
            // byte, while DB1.MDB now begins with SQLite's header.
            QCOMPARE(conversion.backupPath, folder + "DB1.MDB.jet-backup");
            QCOMPARE(readAll(conversion.backupPath), m_original[compress]);
            QVERIFY(readAll(folder + "DB1.MDB").startsWith("SQLite format 3"));
            // user_version must match the schema's current version.
            QCOMPARE(sqlValue(folder + "DB1.MDB", "PRAGMA user_version"),
                QString::number(schema::currentVersion()));
            // No temporary or partial file is left beside the two.
            QCOMPARE(otherFiles(folder, { "DB1.MDB", "DB1.MDB.jet-backup" }), QStringList());
            QCOMPARE(conversion.rows.value("TaskAlarm"), 4);
            QCOMPARE(conversion.rows.value("HveApp"), 2);
            const QString text = conversion.message;
            QVERIFY2(text.contains("once: 4, every day: 1, every week: 1, every month: 1, "
                                   "every year: 1"),
                qPrintable(text));
            QVERIFY2(text.contains("DB1.MDB.jet-backup"), qPrintable(text));
            // The two Windows files that are not in the folder, named for the user.
            QVERIFY2(text.contains("2 sound or picture file(s)"), qPrintable(text));
            QVERIFY2(text.contains("C:\\Pics\\missing.jpg (Dentist)"), qPrintable(text));
            QVERIFY2(text.contains("C:\\Pics\\cake.bmp (Birthday)"), qPrintable(text));
            // No title in the fixture is longer than 50, so nothing is reported as shortened.
            QVERIFY2(!text.contains("shortened"), qPrintable(text));
        }
    }

    void aWidenedTitleIsShortenedAndCounted()
    {
        const QString folder = m_dir.filePath("widened") + '/';
        QJsonObject layout = standardSpec(true);
        QJsonArray tables = layout["tables"].toArray();
        // tables[1] is the everyday table; here its Title is 60 wide and holds a 60-character
        // title. The converted title keeps the first 50 characters, "0123456789" five times, and
        // the message counts it.
        tables[1] = table("Everyday", reminderColumns({}, 60),
            QJsonArray { QJsonArray { 9, Title60, "", "1899-12-30 10:00:00", "", "" } });
        layout["tables"] = tables;
        writeJet(folder + "DB1.MDB", layout);
        // mdb-export shows the full title, so the shortening is done by the conversion and not by
        // the fixture.
        QVERIFY(mdbExport(folder + "DB1.MDB", "Everyday").contains(Title60));
        const Conversion conversion
            = jet::convertJetDatabase(folder + "DB1.MDB", ReaderProgram, folder);
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QCOMPARE(sqlValue(folder + "DB1.MDB", "select Title from Everyday where ID=9"),
            Title60.left(50));
        QVERIFY2(conversion.message.contains("1 title(s) longer than 50 characters"),
            qPrintable(conversion.message));
    }

    void aShortfallIsNamed()
    {
        const QString folder = m_dir.filePath("shortfall") + '/';
        QJsonObject layout = standardSpec(true);
        QJsonArray tables = layout["tables"].toArray();
        QJsonObject weekly = tables[2].toObject();
        // tables[2] is the weekly table; with storedRows it claims 3 rows while holding one, and
        // the message names the gap.
        weekly["storedRows"] = 3;
        tables[2] = weekly;
        layout["tables"] = tables;
        writeJet(folder + "DB1.MDB", layout);
        const Conversion conversion
            = jet::convertJetDatabase(folder + "DB1.MDB", ReaderProgram, folder);
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QVERIFY2(conversion.message.contains("every week: only 1 of the 3 rows"),
            qPrintable(conversion.message));
    }

    // Jet 4's database password does not encrypt the data: the file converts, and the box does
    // not mention it.
    void aDatabasePasswordIsPassedOverSilently()
    {
        const QString folder = m_dir.filePath("password") + '/';
        QJsonObject layout = standardSpec(true);
        layout["password"] = "geheim";
        writeJet(folder + "DB1.MDB", layout);
        // The password makes the file differ from the compressed fixture without one, whose bytes
        // the backup from initTestCase holds.
        QVERIFY(readAll(folder + "DB1.MDB")
            != readAll(m_dir.filePath("compressed/DB1.MDB.jet-backup")));
        const Conversion conversion
            = jet::convertJetDatabase(folder + "DB1.MDB", ReaderProgram, folder);
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QCOMPARE(conversion.rows.value("TaskAlarm"), 4);
        QVERIFY(!conversion.message.contains("password", Qt::CaseInsensitive));
    }

    void anExistingBackupNameIsNeverReplaced()
    {
        const QString folder = m_dir.filePath("backups") + '/';
        writeJet(folder + "DB1.MDB", standardSpec(true));
        // Both names are taken, so the conversion must go on to ".2" and leave these two files as
        // they are.
        writeBytes(folder + "DB1.MDB.jet-backup", "an earlier backup");
        writeBytes(folder + "DB1.MDB.jet-backup.1", "another");
        const QByteArray original = readAll(folder + "DB1.MDB");
        const Conversion conversion
            = jet::convertJetDatabase(folder + "DB1.MDB", ReaderProgram, folder);
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QCOMPARE(conversion.backupPath, folder + "DB1.MDB.jet-backup.2");
        QCOMPARE(readAll(folder + "DB1.MDB.jet-backup"), QByteArray("an earlier backup"));
        QCOMPARE(readAll(folder + "DB1.MDB.jet-backup.1"), QByteArray("another"));
        QCOMPARE(readAll(folder + "DB1.MDB.jet-backup.2"), original);
        QVERIFY(conversion.message.contains("DB1.MDB.jet-backup.2"));
    }

    void damagedFilesAreLeftAsTheyWere_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("jet"); // whether it still begins like a Jet file
        QTest::newRow("truncated") << "truncated" << true;
        QTest::newRow("catalog page zeroed") << "catalog" << true;
        QTest::newRow("header only, random bytes after") << "random" << true;
        QTest::newRow("empty") << "empty" << false;
        QTest::newRow("an SQLite file") << "sqlite" << false;
        QTest::newRow("random bytes") << "noise" << false;
        QTest::newRow("a short Jet start") << "short" << false;
    }

    void damagedFilesAreLeftAsTheyWere()
    {
        QFETCH(QString, damage);
        QFETCH(bool, jet);
        const QString folder = m_dir.filePath("damaged-" + damage) + '/';
        const QString path = folder + "DB1.MDB";
        writeJet(path, standardSpec(true));
        QByteArray bytes = readAll(path);
        // A fixed seed makes the damage the same on every run.
        QRandomGenerator random(7);
        // "truncated" keeps 4096*3+100 = 12388 bytes; "catalog" zeroes the 8192 bytes starting at
        // offset 8192.
        if (damage == "truncated")
            bytes.truncate(4096 * 3 + 100);
        else if (damage == "catalog")
            bytes.replace(2 * 4096, 2 * 4096, QByteArray(2 * 4096, '\0'));
        else if (damage == "tdef") {
            for (int i = 4 * 4096 + 8; i < 5 * 4096; ++i)
                bytes[i] = char(random.bounded(256));
        } else if (damage == "random") {
            // The bytes from 0x200 on are random, so the start still looks like a Jet file.
            for (int i = 0x200; i < bytes.size(); ++i)
                bytes[i] = char(random.bounded(256));
        } else if (damage == "empty")
            bytes.clear();
        else if (damage == "sqlite")
            bytes = readAll(m_folder[1] + "DB1.MDB");
        else if (damage == "noise") {
            for (char &c : bytes)
                c = char(random.bounded(256));
        } else if (damage == "short")
            bytes.truncate(12);
        // Written back over the fixture; "sqlite" is the compressed fixture's converted database
        // from initTestCase, and "short" keeps twelve bytes, too few to be recognised.
        writeBytes(path, bytes);

        const Conversion conversion = jet::convertJetDatabase(path, ReaderProgram, folder);
        // Whatever the result, DB1.MDB is unchanged and no backup or half-made database is left.
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(otherFiles(folder, { "DB1.MDB" }), QStringList());
        if (!jet) {
            QCOMPARE(conversion.result, Conversion::Result::NotJet);
            QVERIFY(conversion.message.isEmpty());
            return;
        }
        QCOMPARE(conversion.result, Conversion::Result::Failed);
        QVERIFY2(conversion.message.startsWith("DB1.MDB is a database of the Windows program, and "
                                               "Tockel could not convert it: "),
            qPrintable(conversion.message));
        QVERIFY2(conversion.message.contains("The file is left as it was."),
            qPrintable(conversion.message));
    }

    // A data page with a wrong page type: libmdb passes over it with a warning on stderr, so the
    // rows on it are missing; the count of the table definition shows it.
    void aGarbledDataPageIsNamedAndTheOriginalKept()
    {
        const QString folder = m_dir.filePath("garbled-page") + '/';
        const QString path = folder + "DB1.MDB";
        writeJet(path, standardSpec(true));
        QByteArray bytes = readAll(path);
        bytes[5 * 4096] = char(0x77); // the once table's data page
        writeBytes(path, bytes);
        const Conversion conversion = jet::convertJetDatabase(path, ReaderProgram, folder);
        // The conversion still goes through, keeps the damaged bytes in the backup and names the
        // missing rows: 0 of the table's 4.
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QCOMPARE(readAll(conversion.backupPath), bytes);
        QVERIFY2(conversion.message.contains("once: only 0 of the 4 rows"),
            qPrintable(conversion.message));
    }

    // The once table's definition garbled: the other tables come over, the box names the table
    // that did not, and the backup holds it.
    void anUnreadableTableIsNamedAndTheOriginalKept()
    {
        const QString folder = m_dir.filePath("garbled-tdef") + '/';
        const QString path = folder + "DB1.MDB";
        writeJet(path, standardSpec(true));
        QByteArray bytes = readAll(path);
        QRandomGenerator random(7);
        // Replaces the 4088 bytes from offset 4*4096+8 up to 5*4096 with seeded random bytes.
        for (int i = 4 * 4096 + 8; i < 5 * 4096; ++i)
            bytes[i] = char(random.bounded(256));
        writeBytes(path, bytes);
        const Conversion conversion = jet::convertJetDatabase(path, ReaderProgram, folder);
        QCOMPARE(conversion.result, Conversion::Result::Converted);
        QCOMPARE(readAll(conversion.backupPath), bytes);
        QVERIFY2(conversion.message.contains("once: the table could not be read at all"),
            qPrintable(conversion.message));
        // The other tables still come over: Everyday keeps its one row.
        QCOMPARE(conversion.rows.value("Everyday"), 1);
    }

    void aMissingReaderFailsClearly()
    {
        const QString folder = m_dir.filePath("no-reader") + '/';
        writeJet(folder + "DB1.MDB", standardSpec(true));
        const QByteArray original = readAll(folder + "DB1.MDB");
        const Conversion conversion
            = jet::convertJetDatabase(folder + "DB1.MDB", folder + jet::ReaderName, folder);
        QCOMPARE(conversion.result, Conversion::Result::Failed);
        QVERIFY2(conversion.message.contains("its reader tockel-jet-reader is missing"),
            qPrintable(conversion.message));
        QCOMPARE(readAll(folder + "DB1.MDB"), original);
    }

    // Mutated fixtures: whatever the reader makes of them, the program gets a conversion or a
    // failure with the original untouched, never a crash or a hang (the reader has its bounds).
    void mutatedFilesNeverHurtTheProgram()
    {
        const QString folder = m_dir.filePath("mutated") + '/';
        const QString path = folder + "DB1.MDB";
        writeJet(path, standardSpec(true));
        const QByteArray pristine = readAll(path);
        QRandomGenerator random(2024);
        // Forty rounds from seed 2024, so each run makes the same mutations.
        for (int round = 0; round < 40; ++round) {
            // Emptied each round, so backups from earlier rounds neither change the backup's name
            // nor count as other files.
            QDir(folder).removeRecursively();
            QByteArray bytes = pristine;
            // Between 1 and 40 bytes are changed, since bounded(n) gives 0 to n-1; the offsets run
            // from 20 up to the last byte.
            const int flips = 1 + int(random.bounded(40));
            for (int i = 0; i < flips; ++i) {
                // Past the header's magic, so that each one is taken for a Jet file.
                const int at = 20 + int(random.bounded(bytes.size() - 20));
                bytes[at] = char(random.bounded(256));
            }
            writeBytes(path, bytes);
            const Conversion conversion = jet::convertJetDatabase(path, ReaderProgram, folder);
            QVERIFY(conversion.result != Conversion::Result::NotJet);
            // A failure leaves the file and the folder as they were; a conversion keeps the
            // mutated bytes as its backup.
            if (conversion.result == Conversion::Result::Failed) {
                QCOMPARE(readAll(path), bytes);
                QCOMPARE(otherFiles(folder, { "DB1.MDB" }), QStringList());
            } else {
                QCOMPARE(readAll(conversion.backupPath), bytes);
                QVERIFY(readAll(path).startsWith("SQLite format 3"));
            }
        }
    }

    void startUpShowsOneBox()
    {
        // FakeSeams collects the message boxes that the start-up shows, in messages.shown.
        test::FakeSeams seams;
        const QString folder = m_dir.filePath("startup") + '/';
        writeJet(folder + "DB1.MDB", standardSpec(true));
        QVERIFY(QFile::copy(ReaderProgram, folder + jet::ReaderName));
        jet::convertJetDatabaseAtStart(folder);
        // The whole conversion shows exactly one box.
        QCOMPARE(seams.messages.shown.size(), 1);
        QVERIFY(seams.messages.shown[0].text.startsWith("Tockel has brought over"));
        // Once: the next start finds Tockel's own database and says nothing.
        jet::convertJetDatabaseAtStart(folder);
        QCOMPARE(seams.messages.shown.size(), 1);
        QVERIFY(QFileInfo::exists(folder + "DB1.MDB.jet-backup"));
    }

    // Stored values count days from 1899-12-30, and the part after the point is the time of day.
    // For negative values the time is taken as a positive fraction: -1.25 is day -1, 1899-12-29,
    // at 0.25 of a day, 06:00; -0.5 is day zero at 12:00.
    void decodesStoredDateTimes_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the epoch") << 0.0 << "1899-12-30 00:00:00";
        QTest::newRow("noon of the epoch, negative zero day") << -0.5 << "1899-12-30 12:00:00";
        QTest::newRow("the day before, 06:00") << -1.25 << "1899-12-29 06:00:00";
        // 366 days before 1899-12-30 is 1898-12-29, since 1899 has 365 days; 0.75 of a day is
        // 18:00.
        QTest::newRow("a year before 1900") << -366.75 << "1898-12-29 18:00:00";
        // Day 45000 is 2023-03-15; 86399.6 seconds round to 86400, a whole day.
        QTest::newRow("23:59:59.6 rounds into the next day")
            << 45000.0 + 86399.6 / 86400.0 << "2023-03-16 00:00:00";
        // Day -2 is 1899-12-28; its 86399.7 seconds round up to the next midnight, 1899-12-29.
        QTest::newRow("before 1900, rounding into the day after")
            << -(2.0 + 86399.7 / 86400.0) << "1899-12-29 00:00:00";
        QTest::newRow("a leap day") << 45351.5 << "2024-02-29 12:00:00";
        // A value that is not a number, or that lies outside years 1 to 9999, gives an invalid
        // date, which is compared as an empty string.
        QTest::newRow("not a number") << std::nan("") << "";
        QTest::newRow("beyond year 9999") << 3.0e6 << "";
        QTest::newRow("far before year 1") << -2.0e6 << "";
    }

    void decodesStoredDateTimes()
    {
        QFETCH(double, stored);
        QFETCH(QString, expected);
        QByteArray bytes(8, '\0');
        // The double's bits are written little-endian into eight bytes, the form decodeDateTime
        // reads.
        const quint64 bits = std::bit_cast<quint64>(stored);
        qToLittleEndian(bits, bytes.data());
        const QDateTime when = jet::decodeDateTime(bytes);
        QCOMPARE(when.isValid() ? when.toString("yyyy-MM-dd HH:mm:ss") : QString(), expected);
    }

    // Each row gives a field's stored bytes and the text expected; the row names say what form the
    // bytes take.
    void decodesStoredText_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-16") << QByteArray("A\0\x2d\x4e", 4) << QStringLiteral("A中");
        QTest::newRow("compressed") << QByteArray("\xff\xfe"
                                                  "abc",
            5) << "abc";
        QTest::newRow("compressed, switching to two bytes and back") << QByteArray("\xff\xfe"
                                                                                   "a\0\x2d\x4e\0b",
            8) << QStringLiteral("a中b");
        QTest::newRow("a surrogate pair")
            << QByteArray("\x3d\xd8\x00\xde", 4) << QStringLiteral("😀");
        QTest::newRow("an odd byte at the end is dropped") << QByteArray("a\0b", 3) << "a";
        QTest::newRow("compressed, cut in a two-byte character") << QByteArray("\xff\xfe"
                                                                               "a\0\x2d",
            5) << "a";
    }

    void decodesStoredText()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        // Only version is set; the Jet 3 test below sets 0 and a code page instead.
        jet::Database jet4;
        jet4.version = 1;
        QCOMPARE(jet::decodeText(stored, jet4), expected);
    }

    // With version 0 the code page decides how the bytes are read; 1252 and 936 each give the text
    // expected.
    void decodesJet3TextByItsCodePage()
    {
        jet::Database jet3;
        jet3.version = 0;
        jet3.codePage = 1252;
        QCOMPARE(jet::decodeText("caf\xe9 \x80", jet3), QStringLiteral("café €"));
        jet3.codePage = 936;
        QCOMPARE(jet::decodeText("\xd6\xd0\xce\xc4", jet3), QStringLiteral("中文"));
    }

    void refusesFaultyReaderOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("error");
        // Each record is one tag byte, then its body's length as four little-endian bytes, then
        // the body; 'Z' with no body is five bytes.
        const auto record = [](char tag, const QByteArray &body) -> QByteArray {
            QByteArray out(1, tag);
            QByteArray length(4, '\0');
            qToLittleEndian(quint32(body.size()), length.data());
            return out + length + body;
        };
        const QByteArray header = record('H', QByteArray("\x01\0\0\0\xe4\x04", 6));
        const QByteArray taskAlarm
            = record('T', QByteArray("\x01\0\0\0\x09\0TaskAlarm\x01\0\x04\x04\0\x02\0ID", 24));
        const QByteArray row = record('R', QByteArray("\x04\0\0\0\x05\0\0\0", 8));
        const QByteArray end = record('E', QByteArray("\x01\0\0\0", 4));
        const QByteArray done = record('Z', {});
        // Only "whole" is accepted; every other row breaks it in one way and must fail with the
        // text given.
        QTest::newRow("whole") << header + taskAlarm + row + end + done << "";
        QTest::newRow("no end") << header + taskAlarm + row + end << "stopped before the end";
        // Cutting three bytes leaves the last record shorter than its length field says.
        QTest::newRow("cut in a record")
            << QByteArray(header + taskAlarm + row).chopped(3) << "in the middle of a record";
        QTest::newRow("a row outside a table") << header + row + done << "garbled";
        QTest::newRow("a value cut short")
            << header + taskAlarm + record('R', QByteArray("\x04\0\0\0", 4)) + end + done
            << "garbled";
        QTest::newRow("a wrong count") << header + taskAlarm + end + done << "garbled";
        QTest::newRow("an unknown table")
            << header + record('T', QByteArray("\0\0\0\0\x05\0Other\0\0", 13)) + done
            << "unexpected table";
        QTest::newRow("an unknown tag") << header + record('Q', {}) + done << "garbled";
        QTest::newRow("more after the end") << header + done + done << "after its end";
        QTest::newRow("a length beyond the output")
            << header + QByteArray("R\xff\xff\xff\x7f", 5) << "in the middle of a record";
    }

    void refusesFaultyReaderOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, error);
        const jet::Database database = jet::parseReaderOutput(output);
        // An accepted output gives its one table, whose first row's first value reads as a Long of
        // 5.
        if (error.isEmpty()) {
            QVERIFY2(database.error.isEmpty(), qPrintable(database.error));
            QCOMPARE(database.tables.size(), 1);
            QCOMPARE(jet::decodeInteger(*database.tables[0].rows[0][0], jet::Long), 5);
        } else {
            QVERIFY2(database.error.contains(error), qPrintable(database.error));
            // A refused output keeps no tables at all, not even those read before the fault.
            QVERIFY(database.tables.isEmpty());
        }
    }

    void recognisesJetAndAceByTheirFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("jet");
        // Four fixed bytes, then a name; only the two names in the first rows are accepted.
        const QByteArray magic("\x00\x01\x00\x00", 4);
        QTest::newRow("Jet") << magic + "Standard Jet DB\0" << true;
        QTest::newRow("ACE") << magic + "Standard ACE DB\0" << true;
        QTest::newRow("other letters") << magic + "Standard XYZ DB\0" << false;
        QTest::newRow("wrong magic") << QByteArray("\x00\x02\x00\x00Standard Jet DB", 19) << false;
        // Cut before the name ends, so it is refused.
        QTest::newRow("short") << magic + "Standard Jet" << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("SQLite") << QByteArray("SQLite format 3\0\0\0\0", 20) << false;
    }

    void recognisesJetAndAceByTheirFirstBytes()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, jet);
        QCOMPARE(jet::looksLikeJet(head), jet);
    }
};

QTEST_GUILESS_MAIN(TestJetImport)
#include "test_jetimport.moc"
