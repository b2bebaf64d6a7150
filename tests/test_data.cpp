// The data module and the statement routines against a real database file.
#include "app/TheGlobal.h"
#include "core/Data.h"
#include "platform/Error.h"
#include "tests/support/Fakes.h"

#include <QFile>
#include <QSqlDriver>
#include <QTest>
#include <sqlite3.h>

using namespace tockel::test;

class TestData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void execSqlSuccessShowsNothing();
    void execSqlErrorShowsOneBox();
    void openSqlErrorShowsTwoBoxesAndCloses();
    void quotedTextRoundTrips();
    void countOnEmptyTableIsZero();
    void namesInOtherCase();
    void datePartFunctions_data();
    void datePartFunctions();
    void missingDatabaseIsNotCreated();
    void damagedDatabaseFailsWithEngineMessage();
    void closingConnectionEndsSelections();
    void columnWidthsAreEnforced();
    void dataSourceWithSemicolon();
    void transactionCommitsOnce_data();
    void transactionCommitsOnce();
};

namespace {

// This is the SQLite commit hook; it adds one per commit on the connection. Returning 0 lets the
// commit go ahead, since a nonzero result would turn it into a rollback.
int countCommit(void *count)
{
    ++*static_cast<int *>(count);
    return 0;
}

// Reaches the sqlite3 pointer behind the module's QSqlDatabase, which the driver's handle()
// returns wrapped in a QVariant. It is called afresh after a reopen because a reopened connection
// has a new handle.
sqlite3 *sharedHandle()
{
    const QVariant handle = DataModule1->ADOConnection1.database().driver()->handle();
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

void TestData::execSqlSuccessShowsNothing()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    ExecSql(QStringLiteral("insert into HveApp(filename) values('a')"), result,
        DataModule1->ADOQueryComm);
    // A statement that returns no rows yields "Success", shows no box, and leaves the command
    // query inactive.
    QCOMPARE(result, QStringLiteral("Success"));
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { QStringLiteral("a") } });
    QVERIFY(!DataModule1->ADOQueryComm.active());
}

void TestData::execSqlErrorShowsOneBox()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    ExecSql(QStringLiteral("delete from NoSuchTable"), result, DataModule1->ADOQueryComm);
    QVERIFY(result.contains(QStringLiteral("no such table")));
    // On failure, result holds the engine's message, then CR LF and a fixed suffix, and that same
    // text is the only box shown.
    QVERIFY(result.endsWith(QStringLiteral("\r\n错误")));
    QCOMPARE(seams.messages.texts(), QStringList { result });
}

void TestData::openSqlErrorShowsTwoBoxesAndCloses()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    const QString statement = QStringLiteral("select count(*) from Nothing");
    OpenSql(statement, result, DataModule1->ADOQuery1);
    QVERIFY(result.endsWith(QStringLiteral("\r\n错误")));
    // OpenSql shows two boxes, first the error and then the statement itself. It also leaves the
    // query closed, so a field read throws Error.
    QCOMPARE(seams.messages.texts(), (QStringList { result, statement }));
    QVERIFY(!DataModule1->ADOQuery1.active());
    QVERIFY_THROWS_EXCEPTION(tockel::Error, DataModule1->ADOQuery1.fieldAsInteger(0));
}

void TestData::quotedTextRoundTrips()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString value = QStringLiteral("O'Brien \\ \" \r\n 'x' 日本");
    // QuotedStr wraps the text in single quotes and doubles each inner quote. Backslashes, double
    // quotes, CR LF and non-ASCII text pass through unchanged, so the value round-trips through
    // the insert and the equality select.
    QCOMPARE(QuotedStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    QString result;
    ExecSql(QStringLiteral("insert into today(title,task) values(") + QuotedStr(value)
            + QStringLiteral(",'')"),
        result, DataModule1->ADOQueryComm);
    QCOMPARE(result, QStringLiteral("Success"));
    OpenSql(QStringLiteral("select title from today where title=") + QuotedStr(value), result,
        DataModule1->ADOQueryComm);
    QCOMPARE(result, QStringLiteral("Success"));
    QCOMPARE(DataModule1->ADOQueryComm.fieldAsString(0), value);
}

void TestData::countOnEmptyTableIsZero()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    OpenSql(QStringLiteral("select count(id) from TaskAlarm"), result, DataModule1->ADOQueryComm);
    // A count over an empty table reads as 0 through fieldAsInteger.
    QCOMPARE(DataModule1->ADOQueryComm.fieldAsInteger(0), 0);
}

void TestData::namesInOtherCase()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(
        QStringLiteral("insert into Everyday(Title,AlarmTime) values('t','2024-01-01 08:15:00')"));
    app.exec(QStringLiteral("insert into HveApp(filename) values('f')"));
    QString result;
    // The names are inserted as Everyday, Title and HveApp but selected in lower case; both
    // spellings work and no box is shown.
    OpenSql(QStringLiteral("select title from everyday"), result, DataModule1->ADOQuery1);
    QCOMPARE(DataModule1->ADOQuery1.fieldAsString(0), QStringLiteral("t"));
    OpenSql(QStringLiteral("select count(id) from everyday"), result, DataModule1->ADOQuery1);
    QCOMPARE(DataModule1->ADOQuery1.fieldAsInteger(0), 1);
    OpenSql(QStringLiteral("select count(*) from hveapp"), result, DataModule1->ADOQuery1);
    QCOMPARE(DataModule1->ADOQuery1.fieldAsInteger(0), 1);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestData::datePartFunctions_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("count");
    // The table holds one row at 2024-03-05 14:30:00 and one with a NULL AlarmTime. Month compares
    // as a number, so 03 matches 3, while the NULL row matches no day, not even 0.
    QTest::addRow("year") << "year(AlarmTime)=2024" << 1;
    QTest::addRow("month") << "month(AlarmTime)=3" << 1;
    QTest::addRow("leading zero") << "month(AlarmTime)=03" << 1;
    QTest::addRow("day") << "day(AlarmTime)=5" << 1;
    QTest::addRow("all three") << "year(AlarmTime)=2024 and month(AlarmTime)=3 and day(AlarmTime)=5"
                               << 1;
    QTest::addRow("other day") << "day(AlarmTime)=6" << 0;
    QTest::addRow("null column") << "day(AlarmTime)=0" << 0;
}

void TestData::datePartFunctions()
{
    QFETCH(QString, where);
    QFETCH(int, count);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(
        QStringLiteral("insert into TaskAlarm(Title,AlarmTime) values('a','2024-03-05 14:30:00')"));
    app.exec(QStringLiteral("insert into TaskAlarm(Title,AlarmTime) values('n',NULL)"));
    QString result;
    OpenSql(QStringLiteral("select count(id) from TaskAlarm where ") + where, result,
        DataModule1->ADOQuery1);
    QCOMPARE(result, QStringLiteral("Success"));
    QCOMPARE(DataModule1->ADOQuery1.fieldAsInteger(0), count);
}

void TestData::missingDatabaseIsNotCreated()
{
    FakeSeams seams;
    // With false, DB1.MDB is left absent. Opening it must fail with the engine's message and two
    // boxes, create no file, and leave the connection closed.
    AppFolderFixture app(false);
    QString result;
    OpenSql(QStringLiteral("select count(id) from TaskAlarm"), result, DataModule1->ADOQuery1);
    QVERIFY(result.contains(QStringLiteral("unable to open database file")));
    QCOMPARE(seams.messages.shown.size(), 2);
    QVERIFY(!QFile::exists(app.path(QStringLiteral("DB1.MDB"))));
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestData::damagedDatabaseFailsWithEngineMessage()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // 4096 bytes of 'x' make a file the engine rejects as not a database; ExecSql shows one box
    // for it.
    app.writeFile(QStringLiteral("DB1.MDB"), QByteArray(4096, 'x'));
    QString result;
    ExecSql(QStringLiteral("delete from today"), result, DataModule1->ADOQueryComm);
    QVERIFY2(result.contains(QStringLiteral("not a database")), qPrintable(result));
    QCOMPARE(seams.messages.shown.size(), 1);
}

void TestData::closingConnectionEndsSelections()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    OpenSql(QStringLiteral("select count(*) from today"), result, DataModule1->ADOQuery1);
    QVERIFY(DataModule1->ADOQuery1.active());
    // Closing the connection deactivates its queries, so reading a field throws.
    DataModule1->ADOConnection1.close();
    QVERIFY(!DataModule1->ADOQuery1.active());
    QVERIFY_THROWS_EXCEPTION(tockel::Error, DataModule1->ADOQuery1.field(0));
    // The next use opens the connection again.
    OpenSql(QStringLiteral("select count(*) from today"), result, DataModule1->ADOQuery1);
    QCOMPARE(result, QStringLiteral("Success"));
}

void TestData::columnWidthsAreEnforced()
{
    FakeSeams seams;
    AppFolderFixture app;
    QString result;
    // A CHECK constraint limits title to 50 characters, so 51 ASCII letters fail. Fifty non-ASCII
    // characters of three UTF-8 bytes each (150 bytes) still pass, so the limit counts characters,
    // not bytes.
    ExecSql(QStringLiteral("insert into today(title,task) values('%1','')")
                .arg(QString(51, QLatin1Char('x'))),
        result, DataModule1->ADOQueryComm);
    QVERIFY(result.contains(QStringLiteral("CHECK constraint failed")));
    ExecSql(QStringLiteral("insert into today(title,task) values('%1','')")
                .arg(QString(50, QChar(0x65e5))),
        result, DataModule1->ADOQueryComm);
    QCOMPARE(result, QStringLiteral("Success"));
}

void TestData::dataSourceWithSemicolon()
{
    AdoConnection connection(QStringLiteral("c"));
    connection.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a;b/DB1.MDB;Persist "
                       "Security Info=False"));
    // The ';' inside the path is followed by text with no '=', so it stays part of the Data Source
    // value instead of starting a new key.
    QCOMPARE(connection.dataSource(), QStringLiteral("/tmp/a;b/DB1.MDB"));
}

void TestData::transactionCommitsOnce_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("commits");
    QTest::addRow("ends normally") << "normally" << 1;
    QTest::addRow("ends by an exception") << "exception" << 1;
    // A wallpaper change closes the connection while the batch runs: what was written stays, and
    // the statements after it commit one by one on the reopened connection.
    QTest::addRow("connection closed midway") << "close" << 3;
    QTest::addRow("inside a transaction already open") << "nested" << 1;
}

void TestData::transactionCommitsOnce()
{
    QFETCH(QString, ending);
    QFETCH(int, commits);
    FakeSeams seams;
    AppFolderFixture app;
    int counted = 0;
    // The hook counts commits on the current handle only, which is why it is set again after a
    // reopen.
    sqlite3_commit_hook(sharedHandle(), countCommit, &counted);
    QString result;
    const auto insert = [&](int i) {
        ExecSql(QStringLiteral("insert into HveApp(filename) values('%1')").arg(i), result,
            DataModule1->ADOQueryComm);
        QCOMPARE(result, QStringLiteral("Success"));
    };
    // The outer BEGIN means a transaction is already open when the batch starts. The batch must
    // then commit nothing itself, and the four inserts commit in the single outer COMMIT.
    if (ending == "nested")
        QCOMPARE(sqlite3_exec(sharedHandle(), "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        // The batch is scoped to this block, so it ends both on normal exit and when the throw
        // unwinds the block. Either way one commit is expected and all four rows stay.
        const AdoTransaction batch(DataModule1->ADOConnection1);
        for (int i = 0; i < 4; ++i) {
            insert(i);
            // After two inserts the connection closes; the next ExecSql opens it again.
            if (i == 1 && ending == "close") {
                DataModule1->ADOConnection1.close();
                // The reopened connection is a new one: count there too.
                sqlite3_commit_hook(sharedHandle(), countCommit, &counted);
            }
        }
        if (ending == "exception")
            throw tockel::Error(QStringLiteral("stop"));
    } catch (const tockel::Error &) {
    }
    if (ending == "nested") {
        // The outer transaction is left to its owner.
        QCOMPARE(counted, 0);
        QCOMPARE(sqlite3_exec(sharedHandle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // In every case all four rows are present and the connection is back in autocommit, so no
    // transaction is left open.
    QCOMPARE(counted, commits);
    QCOMPARE(app.rows(QStringLiteral("select count(*) from HveApp")),
        QList<QStringList> { { QStringLiteral("4") } });
    QVERIFY(sqlite3_get_autocommit(sharedHandle()));
}

QTEST_GUILESS_MAIN(TestData)
#include "test_data.moc"
