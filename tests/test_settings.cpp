// The settings file readers and the INI reader/writer beneath them.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "tests/support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tockel::test;

// Qt Test runs each private slot as a test function, and a slot named X_data supplies the rows
// that X then runs once each, fetching the row's columns with QFETCH.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wallpaperFolder_data();
    void wallpaperFolder();
    void textReaders_data();
    void textReaders();
    void skinSettings_data();
    void skinSettings();
    void readsNeverCreateTheFile();
    void odditiesGiveDefaults_data();
    void odditiesGiveDefaults();
    void writeCreatesAndReplaces();
    void writeReplacesEveryCopy();
    void writeToUnwritableFolderFails();
};

// Settings text "" means no settings file at all.
void TestSettings::wallpaperFolder_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("besideExists");
    QTest::addColumn<QString>("expected"); // "@" stands for AppFolder
    // An empty QByteArray makes wallpaperFolder skip writing cfg.ini. With no file, the answer
    // hangs on whether the WallPaper folder exists: its path if so, "None" if not.
    QTest::addRow("no file, folder beside") << QByteArray() << true << "@WallPaper";
    QTest::addRow("no file, nothing beside") << QByteArray() << false << "None";
    // Once the file exists, a missing DIR key gives the WallPaper path even though that folder was
    // never created, unlike the no-file row that gives "None".
    QTest::addRow("no DIR key, nothing beside")
        << QByteArray("[WallPaper]\n") << false << "@WallPaper";
    QTest::addRow("system with folder")
        << QByteArray("[WallPaper]\nDIR=system\n") << true << "@WallPaper";
    // "system" is returned as stored only when no WallPaper folder exists to prefer over it.
    QTest::addRow("system without folder")
        << QByteArray("[WallPaper]\nDIR=system\n") << false << "system";
    // The match on "system" is exact in case, so "System" is taken as a path; it names no folder,
    // so the reader falls back.
    QTest::addRow("System in other case is a path")
        << QByteArray("[WallPaper]\nDIR=System\n") << false << "@WallPaper";
    // A stored folder that no longer exists is replaced by the WallPaper path, even when that
    // folder is absent too.
    QTest::addRow("deleted folder")
        << QByteArray("[WallPaper]\nDIR=/no/such/folder\n") << false << "@WallPaper";
    // Section and key names match in any case, and an existing stored path comes back unchanged,
    // trailing slash included.
    QTest::addRow("existing folder as stored")
        << QByteArray("[wallpaper]\ndir=@pics/\n") << false << "@pics/";
}

void TestSettings::wallpaperFolder()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, besideExists);
    QFETCH(QString, expected);
    FakeSeams seams;
    AppFolderFixture app(false);
    // The pics folder is made for every row so that the "@pics/" row points at a folder that
    // exists.
    QDir().mkpath(app.path(QStringLiteral("pics")));
    if (besideExists)
        QDir().mkpath(app.path(QStringLiteral("WallPaper")));
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("cfg.ini"), settings.replace('@', app.folder().toUtf8()));
    expected.replace(QLatin1Char('@'), app.folder());
    QCOMPARE(TCalendar().ReadWallpaperFolder(), expected);
}

// The interval and autorun readers; settings "" means no settings file at all.
void TestSettings::textReaders_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expected");
    const QString interval = QStringLiteral("interval");
    // With no file the interval reader gives the text "false", not a number.
    QTest::addRow("interval, no file") << interval << QByteArray() << "false";
    QTest::addRow("interval 600") << interval << QByteArray("[WallPaper]\nWheel Interval=600\n")
                                  << "600";
    QTest::addRow("interval 0") << interval << QByteArray("[WallPaper]\nWheel Interval=0\n") << "0";
    // The value comes back as the text read, not normalised: "+0600" stays "+0600" rather than
    // becoming "600".
    QTest::addRow("interval kept as read")
        << interval << QByteArray("[WallPaper]\nWheel Interval=+0600\n") << "+0600";
    QTest::addRow("interval negative")
        << interval << QByteArray("[WallPaper]\nWheel Interval=-5\n") << "-5";
    // A value that is not a number gives "false", the same answer as a missing file or key.
    QTest::addRow("interval letters")
        << interval << QByteArray("[WallPaper]\nWheel Interval=ten\n") << "false";
    QTest::addRow("interval absent") << interval << QByteArray("[WallPaper]\nDIR=x\n") << "false";
    // Section and key match in any case, but the next row shows the blank inside the key name must
    // be present.
    QTest::addRow("interval other case")
        << interval << QByteArray("[WALLPAPER]\nwheel interval=90\n") << "90";
    QTest::addRow("interval key without blank")
        << interval << QByteArray("[WallPaper]\nWheelInterval=90\n") << "false";
    QTest::addRow("interval twice, first wins")
        << interval << QByteArray("[WallPaper]\nWheel Interval=600\nWheel Interval=60\n") << "600";
    // The first copy is taken even when it fails to parse: "ten" gives "false" although a valid 60
    // follows.
    QTest::addRow("interval twice, first not a number")
        << interval << QByteArray("[WallPaper]\nWheel Interval=ten\nWheel Interval=60\n")
        << "false";
    const QString autoRun = QStringLiteral("autorun");
    QTest::addRow("autorun, no file") << autoRun << QByteArray() << "false";
    QTest::addRow("autorun written as Autorun")
        << autoRun << QByteArray("[Run]\nAutorun=true\n") << "true";
    QTest::addRow("autorun lower case") << autoRun << QByteArray("[run]\nautorun=true\n") << "true";
    // Autorun answers "false" with no file but "None" when the file exists without the key.
    QTest::addRow("autorun absent") << autoRun << QByteArray("[Run]\n") << "None";
    // The value is returned as written: "True" is not lowered to "true".
    QTest::addRow("autorun unchanged text")
        << autoRun << QByteArray("[Run]\nAutoRun=True\n") << "True";
    // An empty value is returned as empty, distinct from the "None" of an absent key.
    QTest::addRow("autorun empty value") << autoRun << QByteArray("[Run]\nAutoRun=\n") << "";
    QTest::addRow("autorun twice in other case")
        << autoRun << QByteArray("[Run]\nAutorun=true\nAUTORUN=false\n") << "true";
    // When a section appears twice, the key in its first copy wins, whatever the case of the later
    // section header.
    QTest::addRow("autorun in a section given twice")
        << autoRun << QByteArray("[Run]\nAutoRun=false\n[WallPaper]\nDIR=x\n[run]\nAutoRun=true\n")
        << "false";
    QTest::addRow("autorun empty first")
        << autoRun << QByteArray("[Run]\nAutoRun=\nAutoRun=true\n") << "";
}

void TestSettings::textReaders()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);
    FakeSeams seams;
    AppFolderFixture app(false);
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("cfg.ini"), settings);
    TCalendar calendar;
    // The reader column picks which method is compared, so both readers share one table of rows.
    QCOMPARE(
        reader == QLatin1String("interval") ? calendar.ReadWheelInterval() : calendar.ReadAutoRun(),
        expected);
}

void TestSettings::skinSettings_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // With no file SkinName stays empty while SkinFile still points at the Autumn skin; with a
    // [Skin] section but no key, the name is Autumn too.
    QTest::addRow("no file") << QByteArray() << ""
                             << "skins/Autumn/skin.ini";
    QTest::addRow("no key") << QByteArray("[Skin]\n") << "Autumn"
                            << "skins/Autumn/skin.ini";
    QTest::addRow("Lime") << QByteArray("[Skin]\nSkin=Lime\n") << "Lime"
                          << "skins/Lime/skin.ini";
    // A name not among the shipped skins is kept as stored, lower case and all, and used as the
    // folder name.
    QTest::addRow("outside the list") << QByteArray("[skin]\nskin=lime\n") << "lime"
                                      << "skins/lime/skin.ini";
    QTest::addRow("twice, first wins") << QByteArray("[Skin]\nSkin=Metal\nSkin=Lime\n") << "Metal"
                                       << "skins/Metal/skin.ini";
}

void TestSettings::skinSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, name);
    QFETCH(QString, file);
    FakeSeams seams;
    AppFolderFixture app(false);
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("cfg.ini"), settings);
    TCalendar calendar;
    calendar.LoadSkinSettings();
    QCOMPARE(calendar.SkinName, name);
    // SkinFile is compared as a full path under the fixture's app folder.
    QCOMPARE(calendar.SkinFile, app.path(file));
}

// Every reader runs with no settings file present; afterwards cfg.ini must still be absent, so no
// reader writes defaults back.
void TestSettings::readsNeverCreateTheFile()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    TCalendar calendar;
    calendar.ReadWallpaperFolder();
    calendar.ReadWheelInterval();
    calendar.ReadAutoRun();
    calendar.LoadSkinSettings();
    QVERIFY(!QFile::exists(app.path(QStringLiteral("cfg.ini"))));
}

void TestSettings::odditiesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("interval");
    // Unlike the other tables, an empty value here still produces a zero-byte file, because the
    // test writes the file on every row.
    QTest::addRow("zero bytes") << QByteArray() << "false";
    // The length of 16 is passed so the embedded zero byte and the bytes after it are kept.
    QTest::addRow("junk") << QByteArray("\x01\x02[[[=\xff\xfe\x00zz\n]]]", 16) << "false";
    // A 10240-byte line before the section must not stop the reader finding the key that follows.
    QTest::addRow("10 KB line") << (QByteArray(10240, 'k') + "\n[WallPaper]\nWheel Interval=5\n")
                                << "5";
    // A UTF-8 byte-order mark before the first section must not hide that section.
    QTest::addRow("byte-order mark")
        << QByteArray("\xef\xbb\xbf[WallPaper]\nWheel Interval=7\n") << "7";
    QTest::addRow("CRLF") << QByteArray("[WallPaper]\r\nWheel Interval=8\r\n") << "8";
}

// A settings file that exists, whatever it holds, gives the present-file defaults and no crash.
void TestSettings::odditiesGiveDefaults()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, interval);
    FakeSeams seams;
    AppFolderFixture app(false);
    app.writeFile(QStringLiteral("cfg.ini"), settings);
    TCalendar calendar;
    QCOMPARE(calendar.ReadWheelInterval(), interval);
    QCOMPARE(calendar.ReadAutoRun(), QStringLiteral("None"));
    // The WallPaper folder is never created here, yet its path is the answer, as for a present
    // file without a DIR key.
    QCOMPARE(calendar.ReadWallpaperFolder(), app.path(QStringLiteral("WallPaper")));
    calendar.LoadSkinSettings();
    QCOMPARE(calendar.SkinName, QStringLiteral("Autumn"));
}

void TestSettings::writeCreatesAndReplaces()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString path = app.path(QStringLiteral("cfg.ini"));
    // Each write goes through a fresh TIniFile; the first one creates the missing file.
    TIniFile(path).WriteString(
        QStringLiteral("Run"), QStringLiteral("Autorun"), QStringLiteral("false"));
    TIniFile(path).WriteString(
        QStringLiteral("WallPaper"), QStringLiteral("Wheel Interval"), QStringLiteral("60"));
    // The section and key differ only in case from the first write. The counts below show one
    // entry remains, keeping the spelling "Autorun" (the case-sensitive count of "utorun" is 1)
    // and holding "true".
    TIniFile(path).WriteString(
        QStringLiteral("run"), QStringLiteral("AUTORUN"), QStringLiteral("true"));
    // The value holds a newline. The file must not gain a line starting with "b", so the text
    // after the newline cannot become a line of its own.
    TIniFile(path).WriteString(
        QStringLiteral("WallPaper"), QStringLiteral("DIR"), QStringLiteral("a\nb"));
    TCalendar calendar;
    QCOMPARE(calendar.ReadAutoRun(), QStringLiteral("true"));
    QCOMPARE(calendar.ReadWheelInterval(), QStringLiteral("60"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QCOMPARE(text.count("utorun"), 1);
    QVERIFY(text.contains("Wheel Interval"));
    QVERIFY(!text.contains("\nb"));
}

// A key given twice by hand becomes one entry holding the written value.
void TestSettings::writeReplacesEveryCopy()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // The hand-written file has the Skin key twice, in two cases, and the Wheel Interval key
    // twice.
    const QString path = app.writeFile(QStringLiteral("cfg.ini"),
        "[Skin]\nSkin=Metal\nskin=Lime\n[WallPaper]\nWheel Interval=60\nWheel Interval=120\n");
    TIniFile(path).WriteString(
        QStringLiteral("Skin"), QStringLiteral("Skin"), QStringLiteral("Vox"));
    TCalendar calendar;
    calendar.LoadSkinSettings();
    QCOMPARE(calendar.SkinName, QStringLiteral("Vox"));
    // Wheel Interval was not written, so its first copy still wins with 60.
    QCOMPARE(calendar.ReadWheelInterval(), QStringLiteral("60"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Lowercasing makes the counts blind to case. "skin =" matches only the written entry, since
    // the hand-written lines have no blank before '='; the metal and lime checks show those lines
    // are gone.
    const QByteArray text = f.readAll().toLower();
    QCOMPARE(text.count("skin ="), 1);
    QVERIFY(!text.contains("metal"));
    QVERIFY(!text.contains("lime"));
    // The other key given twice is left as it was.
    QCOMPARE(text.count("wheel interval"), 2);
}

void TestSettings::writeToUnwritableFolderFails()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // The missing folder is never created, so the file cannot be written there.
    const QString path = app.path(QStringLiteral("missing/cfg.ini"));
    try {
        TIniFile(path).WriteString(
            QStringLiteral("Run"), QStringLiteral("Autorun"), QStringLiteral("true"));
        // Reached only if WriteString returns without throwing. The catch then requires the
        // message to name the exact path.
        QFAIL("the write should fail");
    } catch (const tockel::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + path);
    }
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, which is enough because these tests
// show no widgets.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
