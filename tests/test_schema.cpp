// The schema version of DB1.MDB: a file of the first release (no stamp) upgraded at open without
// loss, the shipped schema stamped current, a newer file used as it is, and a failing upgrade
// that leaves the file as it was.
#include "core/Data.h"
#include "core/Schema.h"
#include "tests/support/Fakes.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace tockel::test;
using tockel::schema::UpgradeResult;
using tockel::schema::UpgradeStep;

Q_DECLARE_METATYPE(std::vector<UpgradeStep>)
Q_DECLARE_METATYPE(UpgradeResult::Outcome)

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// An SQLite connection of the test's own, apart from the program's.
class Db
{
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    sqlite3 *handle() const { return m_db; }

    void exec(const QByteArray &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), error ? error : "failed");
    }

    // Every row of a selection, its values as text ("NULL" for none), one line each.
    QStringList rows(const QByteArray &select) const
    {
        QStringList out;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, select.constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", select.constData(), sqlite3_errmsg(m_db));
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto *text
                    = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                values << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            out << values.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        return out;
    }

    int version() const { return rows("PRAGMA user_version").value(0).toInt(); }

    // Every table's rows with their ids, and the id counters.
    QStringList content() const
    {
        QStringList out;
        for (const QString &table :
            rows("select name from sqlite_master where type='table' order by name")) {
            out << QStringLiteral("[%1]").arg(table);
            out << rows("select rowid, * from \"" + table.toUtf8() + "\" order by rowid");
        }
        return out;
    }

    // The tables' columns (name, type, not null, default, key) and the indexes, letter case and
    // spacing of the SQL text aside.
    QStringList shape() const
    {
        QStringList out;
        for (const QString &table : rows("select name from sqlite_master where type='table' and "
                                         "name not like 'sqlite_%' order by name")) {
            out << QStringLiteral("table ") + table;
            out << rows("select name, upper(type), \"notnull\", dflt_value, pk from "
                        "pragma_table_info('"
                + table.toUtf8() + "') order by cid");
        }
        out << rows("select type, name, tbl_name from sqlite_master where type in "
                    "('index','trigger') and name not like 'sqlite_%' order by name");
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

void makeDatabase(const QString &path, const QString &sqlFile)
{
    QFile::remove(path);
    Db db(path);
    db.exec(readAll(sqlFile));
}

QString firstReleaseFixture()
{
    return QStringLiteral(TOCKEL_TEST_FIXTURES "/db1-v0.sql");
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstReleaseFileIsUpgradedWithoutLoss();
    void shippedSchemaIsCurrent_data();
    void shippedSchemaIsCurrent();
    void newerFileIsUsedAsItIs();
    void stepsApplyInOneTransaction_data();
    void stepsApplyInOneTransaction();
    void lockedFileIsUsedAsItIs();
};

void TestSchema::firstReleaseFileIsUpgradedWithoutLoss()
{
    LogCapture log;
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString file = app.path(QStringLiteral("DB1.MDB"));
    makeDatabase(file, firstReleaseFixture());
    QStringList before;
    {
        Db db(file);
        QCOMPARE(db.version(), 0);
        before = db.content();
    }

    DataModule1->ADOConnection1.open();
    DataModule1->ADOConnection1.close();

    Db db(file);
    QCOMPARE(db.version(), tockel::schema::currentVersion());
    // Every row kept; today's rows gain the time column (step 2), empty; the snoozes' table comes
    // empty (step 3).
    QStringList expected;
    QString table;
    for (const QString &line : std::as_const(before)) {
        if (line == QLatin1String("[TaskAlarm]"))
            expected << QStringLiteral("[Snooze]");
        if (line.startsWith(QLatin1Char('[')))
            table = line;
        expected << (table == QLatin1String("[today]") && line != table
                ? line + QStringLiteral("|NULL")
                : line);
    }
    QCOMPARE(db.content(), expected);
    // The same tables, columns and indexes as a file made from the schema the program ships.
    const QString fresh = app.path(QStringLiteral("fresh.db"));
    makeDatabase(fresh, schemaPath());
    QCOMPARE(db.shape(), Db(fresh).shape());
    // The id counters go on where they stood, past deleted rows.
    AdoQuery &query = DataModule1->ADOQueryComm;
    query.setSql(QStringLiteral("insert into TaskAlarm(Title) values('new')"));
    query.execSql();
    query.setSql(QStringLiteral("insert into AlarmTaskWeek(Title) values('new')"));
    query.execSql();
    QCOMPARE(db.rows("select ID from TaskAlarm where Title='new'"), QStringList { "13" });
    // Deleting a reminder drops its snoozes, and only those.
    db.exec("insert into Snooze(Kind,ReminderID,Title,AlarmTime) values"
            "('TaskAlarm',13,'a','2024-03-05 14:35:00'),('Everyday',13,'b','2024-03-05 14:35:00'),"
            "('TaskAlarm',12,'c','2024-03-05 14:35:00')");
    db.exec("delete from TaskAlarm where ID=13");
    QCOMPARE(db.rows("select Title from Snooze order by Title"), (QStringList { "b", "c" }));
    QCOMPARE(db.rows("select ID from AlarmTaskWeek where Title='new'"), QStringList { "10" });
    QVERIFY2(
        !log.all().join('\n').contains(QStringLiteral("failed")), qPrintable(log.all().join('\n')));
}

void TestSchema::shippedSchemaIsCurrent_data()
{
    QTest::addColumn<QString>("made");
    QTest::newRow("a file made from resources/schema.sql") << QString();
    QTest::newRow("the build's DB1.MDB") << QStringLiteral(TOCKEL_APP_DB);
}

// A new file needs no upgrade: opening it writes nothing.
void TestSchema::shippedSchemaIsCurrent()
{
    QFETCH(QString, made);
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString file = app.path(QStringLiteral("DB1.MDB"));
    if (made.isEmpty())
        makeDatabase(file, schemaPath());
    else
        QVERIFY(QFile::copy(made, file));
    QCOMPARE(Db(file).version(), tockel::schema::currentVersion());
    const QByteArray bytes = readAll(file);
    DataModule1->ADOConnection1.open();
    DataModule1->ADOConnection1.close();
    QCOMPARE(readAll(file), bytes);
}

void TestSchema::newerFileIsUsedAsItIs()
{
    LogCapture log;
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString file = app.path(QStringLiteral("DB1.MDB"));
    makeDatabase(file, firstReleaseFixture());
    const int newer = tockel::schema::currentVersion() + 7;
    Db(file).exec("PRAGMA user_version=" + QByteArray::number(newer));
    const QByteArray bytes = readAll(file);

    // Opened again after each wallpaper change: said once all the same.
    for (int i = 0; i < 3; ++i) {
        AdoQuery &query = DataModule1->ADOQueryComm;
        query.setSql(QStringLiteral("select count(*) from TaskAlarm"));
        query.open();
        QCOMPARE(query.fieldAsInteger(0), 3);
        DataModule1->ADOConnection1.close();
    }

    QCOMPARE(readAll(file), bytes);
    QCOMPARE(log.all().size(), 1);
    QVERIFY2(
        log.all().first().startsWith(QStringLiteral("tockel.db: ")), qPrintable(log.all().first()));
    QVERIFY(log.all().first().contains(QStringLiteral("newer")));
    QVERIFY(log.all().first().contains(QString::number(newer)));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestSchema::stepsApplyInOneTransaction_data()
{
    QTest::addColumn<std::vector<UpgradeStep>>("steps");
    QTest::addColumn<UpgradeResult::Outcome>("outcome");
    using Outcome = UpgradeResult::Outcome;
    const UpgradeStep stamp { 1, "" };
    // What the next schema change looks like: a table, a column, an index.
    const UpgradeStep snooze { 2,
        "CREATE TABLE Snooze (ID INTEGER PRIMARY KEY AUTOINCREMENT, Reminder INTEGER, "
        "Until DATETIME); ALTER TABLE TaskAlarm ADD COLUMN Snoozed INTEGER DEFAULT 0;" };
    const UpgradeStep index { 3, "CREATE INDEX SnoozeUntil ON Snooze (Until);" };
    QTest::newRow("every step applies")
        << std::vector { stamp, snooze, index } << Outcome::Upgraded;
    QTest::newRow("a step that is no SQL")
        << std::vector { stamp, UpgradeStep { 2, "this is not SQL" } } << Outcome::Failed;
    QTest::newRow("a step that fails after changing rows and tables") << std::vector { stamp,
        UpgradeStep { 2,
            "CREATE TABLE Snooze (ID INTEGER); DELETE FROM Everyday; "
            "UPDATE TaskAlarm SET Title = 'changed'; INSERT INTO NoSuchTable VALUES (1);" } }
                                                                      << Outcome::Failed;
    QTest::newRow("the last of three steps fails")
        << std::vector { stamp, snooze, UpgradeStep { 3, "ALTER TABLE NoSuchTable ADD COLUMN x;" } }
        << Outcome::Failed;
    QTest::newRow("a step that breaks a column's width rule") << std::vector { stamp,
        UpgradeStep { 2, "UPDATE TaskAlarm SET Title = Title || printf('%60s', '');" } }
                                                              << Outcome::Failed;
}

void TestSchema::stepsApplyInOneTransaction()
{
    QFETCH(std::vector<UpgradeStep>, steps);
    QFETCH(UpgradeResult::Outcome, outcome);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DB1.MDB"));
    makeDatabase(file, firstReleaseFixture());
    const QByteArray bytes = readAll(file);
    QStringList reminders;
    {
        Db db(file);
        reminders = db.rows("select ID, Title, Task, AlarmTime, voice, picture from TaskAlarm");
    }

    Db db(file);
    const UpgradeResult result = tockel::schema::bringUpToDate(db.handle(), steps);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.from, 0);
    if (outcome == UpgradeResult::Outcome::Failed) {
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.to, 0);
        QCOMPARE(readAll(file), bytes);
        // Nothing is left half done on the connection either.
        QVERIFY(sqlite3_get_autocommit(db.handle()));
        QCOMPARE(db.version(), 0);
    } else {
        QCOMPARE(result.to, steps.back().version);
        QCOMPARE(Db(file).version(), steps.back().version);
        QCOMPARE(Db(file).rows("select ID, Title, Task, AlarmTime, voice, picture from TaskAlarm"),
            reminders);
        QCOMPARE(Db(file).rows("select count(*) from Snooze"), QStringList { "0" });
    }
}

// Another program writing to the file holds its write lock: the upgrade waits its time, gives up
// and leaves the file as it was; the program uses the file all the same and upgrades it at a later
// open.
void TestSchema::lockedFileIsUsedAsItIs()
{
    LogCapture log;
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString file = app.path(QStringLiteral("DB1.MDB"));
    makeDatabase(file, firstReleaseFixture());
    Db other(file);
    other.exec("BEGIN IMMEDIATE");

    AdoQuery &query = DataModule1->ADOQueryComm;
    query.setSql(QStringLiteral("select count(*) from Everyday"));
    query.open();
    QCOMPARE(query.fieldAsInteger(0), 1);
    DataModule1->ADOConnection1.close();
    QCOMPARE(other.version(), 0);
    QCOMPARE(log.all().size(), 1);
    QVERIFY2(
        log.all().first().startsWith(QStringLiteral("tockel.db: ")), qPrintable(log.all().first()));
    QVERIFY(log.all().first().contains(QStringLiteral("failed")));
    QVERIFY(log.all().first().contains(QStringLiteral("locked")));

    other.exec("ROLLBACK");
    DataModule1->ADOConnection1.open();
    DataModule1->ADOConnection1.close();
    QCOMPARE(other.version(), tockel::schema::currentVersion());
    QVERIFY(seams.messages.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
