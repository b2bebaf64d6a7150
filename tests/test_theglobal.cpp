// The common routines: dates as text, version text, trimming. The autostart
// routines are tested in test_autostart, the sound routine in test_sound.
#include "app/TheGlobal.h"
#include "platform/VersionNote.h"
#include "tests/support/Fakes.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tockel;
using namespace tockel::test;

class TestTheGlobal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void todayTexts_data();
    void todayTexts();
    void versionOfThisExecutable();
    void versionOfFileWithoutNote_data();
    void versionOfFileWithoutNote();
    void trimDropsBlanksAndControls();
};

void TestTheGlobal::todayTexts_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");
    // The text form has no leading zeros and the digits form pads to two digits: 5 March gives
    // 2024-3-5 and 20240305. Midnight and 23:59:59 show that only the date counts.
    QTest::addRow("9 September") << QDateTime(QDate(2024, 9, 9), QTime(0, 0)) << "2024-9-9"
                                 << "20240909";
    QTest::addRow("10 October") << QDateTime(QDate(2024, 10, 10), QTime(23, 59, 59)) << "2024-10-10"
                                << "20241010";
    QTest::addRow("5 March") << QDateTime(QDate(2024, 3, 5), QTime(12, 0)) << "2024-3-5"
                             << "20240305";
    QTest::addRow("28 December") << QDateTime(QDate(2024, 12, 28), QTime(1, 0)) << "2024-12-28"
                                 << "20241228";
}

void TestTheGlobal::todayTexts()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, digits);
    FakeSeams seams;
    // TodayText and TodayDigits take the date from the fake clock set here.
    seams.clock.current = now;
    QCOMPARE(TodayText(), text);
    QCOMPARE(TodayDigits(), digits);
}

void TestTheGlobal::versionOfThisExecutable()
{
    // Test programs carry the same note as the program itself.
    const QString expected = QStringLiteral(TOCKEL_TEST_VERSION);
    QCOMPARE(GetVersionText(), expected);
    // Reading the note from this test program's own file gives the same text as GetVersionText.
    QCOMPARE(versionTextOf(QCoreApplication::applicationFilePath()), expected);
}

void TestTheGlobal::versionOfFileWithoutNote_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("empty") << QByteArray();
    QTest::addRow("text") << QByteArray("hello");
    // A 64-byte zero buffer starting with the ELF magic, whose section table lies far beyond the
    // file's end.
    QByteArray bogus(64, '\0');
    bogus.replace(0, 5,
        "\x7f"
        "ELF\x02");
    bogus[0x3a] = char(0x40); // section header size that fits
    bogus[0x3c] = char(0xff); // many sections, far past the end
    bogus[0x3d] = char(0xff);
    QTest::addRow("elf header pointing past the end") << bogus;
}

void TestTheGlobal::versionOfFileWithoutNote()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Each row's file, a file that does not exist, and the system's true tool all give the
    // fallback 0.0.0.0.
    QCOMPARE(versionTextOf(path), QStringLiteral("0.0.0.0"));
    QCOMPARE(versionTextOf(dir.filePath(QStringLiteral("missing"))), QStringLiteral("0.0.0.0"));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("true"));
    // The test fails here, rather than comparing against an empty path, when true is not found on
    // the PATH.
    QVERIFY(!tool.isEmpty());
    QCOMPARE(versionTextOf(tool), QStringLiteral("0.0.0.0"));
}

void TestTheGlobal::trimDropsBlanksAndControls()
{
    // Leading blanks, line breaks and a trailing control character are removed, while the space
    // inside is kept. A text of only blanks trims to nothing.
    QCOMPARE(Trim(QStringLiteral(" \t\r\n a b \x01")), QStringLiteral("a b"));
    QCOMPARE(Trim(QStringLiteral("   ")), QString());
}

QTEST_GUILESS_MAIN(TestTheGlobal)
#include "test_theglobal.moc"
