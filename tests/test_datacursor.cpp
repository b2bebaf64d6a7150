// Reading selections through AdoQuery: field values, parameters, refused statements, and that an
// open or finished selection never keeps the file locked or the connection from closing.
#include "core/Data.h"
#include "platform/Error.h"
#include "tests/support/Fakes.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace tockel::test;

namespace {

// A write from another connection, without waiting: fails while a read lock is held on the file.
bool writeFromOutside(const QString &file)
{
    // ok stays false when the connection cannot be opened, so a file that cannot be reached counts
    // the same as a refused write.
    bool ok = false;
    {
        // The inner block ends the last handle to the connection before removeDatabase runs; Qt
        // warns when a connection is removed while a QSqlDatabase for it still exists.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(file);
        // A busy timeout of zero makes the insert fail at once on a lock instead of waiting, so
        // the caller learns whether a lock is held right now.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            // The insert can only succeed when no other connection holds a lock on the file, so a
            // true result shows the file is free.
            ok = q.exec(QStringLiteral("insert into HveApp(filename) values('outside')"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
    return ok;
}

} // namespace

// Each private slot is one test; a slot ending in _data feeds its rows, column by column, to the
// slot of the same name through QFETCH.
class TestDataCursor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldValues_data();
    void fieldValues();
    void boundParameterInSelection();
    void refusedStatements_data();
    void refusedStatements();
    void rowsInOrderThenEnd();
    void finishedSelectionHoldsNoLock();
    void closingConnectionEndsOpenSelection();
    void dataModuleEndsWithSelectionOpen();
};

// Each row is a one-column selection and the value its first field must give, with its exact type,
// against the single row the test inserts.
void TestDataCursor::fieldValues_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QVariant>("value");
    // One row was inserted, so count(*) gives 1; the row expects it as qlonglong, not int or text.
    QTest::addRow("integer") << "select count(*) from TaskAlarm" << QVariant(qlonglong(1));
    QTest::addRow("text") << "select Title from TaskAlarm"
                          << QVariant(QStringLiteral("O'Brien 日本"));
    // Stored as text, the date-time comes back as the same text, not as a date.
    QTest::addRow("date-time text")
        << "select AlarmTime from TaskAlarm" << QVariant(QStringLiteral("2024-03-05 14:30:00"));
    // The empty voice column is a text value, not a null, unlike the picture column in the last
    // row.
    QTest::addRow("empty text") << "select voice from TaskAlarm" << QVariant(QString());
    // A selection without a table still opens; the literal comes back as a double.
    QTest::addRow("real") << "select 2.5" << QVariant(2.5);
    // An invalid QVariant stands for SQL NULL; only its nullness is compared.
    QTest::addRow("null") << "select picture from TaskAlarm" << QVariant();
}

void TestDataCursor::fieldValues()
{
    QFETCH(QString, select);
    QFETCH(QVariant, value);
    FakeSeams seams;
    AppFolderFixture app;
    // The doubled apostrophe in the SQL literal stores a single one; the non-ASCII letters check
    // the text survives the round trip unchanged.
    app.exec(QStringLiteral("insert into TaskAlarm(Title,AlarmTime,voice,picture) "
                            "values('O''Brien 日本','2024-03-05 14:30:00','',NULL)"));
    // DataModule1 is only usable while the fixture lives, so it is reached after the fixture is
    // made.
    AdoQuery &query = DataModule1->ADOQuery1;
    query.setSql(select);
    query.open();
    const QVariant read = query.field(0);
    // Nullness is compared first; type and value only for non-null rows, because the expected null
    // QVariant has no type to compare with.
    QCOMPARE(read.isNull(), value.isNull());
    if (!value.isNull()) {
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
    }
    // Only column 0 was selected, so index 1 is out of range and must throw rather than give an
    // empty value.
    QVERIFY_THROWS_EXCEPTION(tockel::Error, query.field(1));
}

void TestDataCursor::boundParameterInSelection()
{
    FakeSeams seams;
    AppFolderFixture app;
    // Three rows, the middle one stored as b'c; exactly one matches the bound value.
    app.exec(QStringLiteral("insert into HveApp(filename) values('a'),('b''c'),('d')"));
    AdoQuery &query = DataModule1->ADOQueryTask;
    // The placeholder is named :p2 in the text but bound below by the name without its colon.
    query.setSql(QStringLiteral("select count(*) from HveApp where filename=:p2"));
    // The value carries a raw apostrophe; bound as a parameter it needs no doubling, and the count
    // of 1 shows it matched.
    query.bindValue(QStringLiteral("p2"), QStringLiteral("b'c"));
    query.open();
    QCOMPARE(query.fieldAsInteger(0), 1);
}

// Each row is a statement open must refuse and a piece of the message the error must contain.
void TestDataCursor::refusedStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("error");
    QTest::addRow("syntax") << "select from where"
                            << "syntax error";
    QTest::addRow("no such table") << "select * from NoSuchTable"
                                   << "no such table: NoSuchTable";
    // Refused as a whole, the delete after the selection never runs; the kept row checked at the
    // end shows it.
    QTest::addRow("two statements") << "select * from HveApp; delete from HveApp"
                                    << "Unable to execute multiple statements at a time";
    // A statement that yields no rows to read cannot be opened, even when it is valid SQL.
    QTest::addRow("not a selection") << "delete from today"
                                     << "The statement returned no rows to open";
    // A blank statement is refused with the same message as a non-selection.
    QTest::addRow("empty") << "  "
                           << "The statement returned no rows to open";
}

void TestDataCursor::refusedStatements()
{
    QFETCH(QString, statement);
    QFETCH(QString, error);
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into HveApp(filename) values('kept')"));
    AdoQuery &query = DataModule1->ADOQuery1;
    query.setSql(statement);
    // open must throw; reaching QFAIL means the statement was accepted.
    try {
        query.open();
        QFAIL("the statement was opened");
    } catch (const tockel::Error &e) {
        // The message is checked with contains, since the driver's text may carry more than the
        // fragment; on failure the whole message is printed.
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
    }
    // A refused open leaves the query inactive, so no later read can see a half-opened selection.
    QVERIFY(!query.active());
    // HveApp still holds just its one row: no refused statement changed the data.
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { QStringLiteral("kept") } });
}

void TestDataCursor::rowsInOrderThenEnd()
{
    FakeSeams seams;
    AppFolderFixture app;
    // Three rows; the test expects them back in the order inserted.
    app.exec(QStringLiteral("insert into HveApp(filename) values('1'),('2'),('3')"));
    AdoQuery &query = DataModule1->ADOQueryComm;
    query.setSql(QStringLiteral("select filename from HveApp"));
    query.open();
    QStringList read;
    // eof is checked before each read, so the loop reads exactly the three rows and stops after
    // the last next.
    for (; !query.eof(); query.next())
        read << query.fieldAsString(0);
    QCOMPARE(read, (QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }));
    // Reading to the end does not close the query, but at eof both a field read and a further next
    // must throw.
    QVERIFY(query.active());
    QVERIFY_THROWS_EXCEPTION(tockel::Error, query.field(0));
    QVERIFY_THROWS_EXCEPTION(tockel::Error, query.next());
}

void TestDataCursor::finishedSelectionHoldsNoLock()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into HveApp(filename) values('1'),('2')"));
    AdoQuery &query = DataModule1->ADOQueryComm;
    query.setSql(QStringLiteral("select filename from HveApp"));
    query.open();
    // Mid-way the selection reads the file ...
    QVERIFY(!writeFromOutside(app.path(QStringLiteral("DB1.MDB"))));
    // The first next moves to the second row; the second moves past the end and must release the
    // lock.
    query.next();
    query.next();
    QVERIFY(query.eof());
    // ... read to its end it no longer does.
    QVERIFY(writeFromOutside(app.path(QStringLiteral("DB1.MDB"))));
}

void TestDataCursor::closingConnectionEndsOpenSelection()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into HveApp(filename) values('1'),('2')"));
    AdoQuery &query = DataModule1->ADOQuery1;
    query.setSql(QStringLiteral("select filename from HveApp"));
    query.open();
    // Closing the connection must end the open selection with it.
    DataModule1->ADOConnection1.close();
    QVERIFY(!DataModule1->ADOConnection1.connected());
    QVERIFY(!query.active());
    // A query ended by its connection's close reports eof, so a reading loop stops instead of
    // reading a dead cursor.
    QVERIFY(query.eof());
    QVERIFY_THROWS_EXCEPTION(tockel::Error, query.field(0));
    // The file was really let go.
    QVERIFY(writeFromOutside(app.path(QStringLiteral("DB1.MDB"))));
    // The test expects open to work again after the close, reading the first row anew.
    query.open();
    QCOMPARE(query.fieldAsString(0), QStringLiteral("1"));
}

void TestDataCursor::dataModuleEndsWithSelectionOpen()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into HveApp(filename) values('1'),('2')"));
    {
        // A module of its own, destroyed at the block's end while its query is still open.
        TDataModule1 module;
        // The new module points at the same database file as the global one.
        module.ADOConnection1.setConnectionString(DataModule1->ADOConnection1.connectionString());
        module.ADOQuery1.setSql(QStringLiteral("select filename from HveApp"));
        module.ADOQuery1.open();
        QVERIFY(module.ADOQuery1.active());
    }
    // Once the module is gone, no lock from its open selection may remain on the file.
    QVERIFY(writeFromOutside(app.path(QStringLiteral("DB1.MDB"))));
}

QTEST_GUILESS_MAIN(TestDataCursor)
#include "test_datacursor.moc"
