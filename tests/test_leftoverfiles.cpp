// Temporaries of an interrupted save ("<name>.XXXXXX") are found and removed, and nothing else is;
// the program removes them when it starts.
#include "platform/LeftoverFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tockel;

// The slots go from the bare name rule, through a directory of files and a real QSaveFile, to a
// start of the built program, each checking that removal hits leftovers and nothing more.
class TestLeftoverFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void leftoverNames_data();
    void leftoverNames();
    void removesOnlyLeftovers();
    void removesWhatAnInterruptedSaveLeaves();
    void programRemovesThemAtStart();
};

// The rows expect a leftover to be the exact base name, then one dot, then exactly six ASCII
// letters or digits, matched with case. For example "abcde" fails at five characters, "abcdefg" at
// seven, "abc.ef" because a dot is one of the six, and "abcdé1" because of the é.
void TestLeftoverFiles::leftoverNames_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("leftover");
    QTest::addRow("letters and digits") << "tmp.bmp.aB3xY9"
                                        << "tmp.bmp" << true;
    QTest::addRow("settings") << "cfg.ini.QWERTY"
                              << "cfg.ini" << true;
    QTest::addRow("desktop values") << "desktop.ini.012345"
                                    << "desktop.ini" << true;
    QTest::addRow("the file itself") << "tmp.bmp"
                                     << "tmp.bmp" << false;
    QTest::addRow("five characters") << "tmp.bmp.abcde"
                                     << "tmp.bmp" << false;
    QTest::addRow("seven characters") << "tmp.bmp.abcdefg"
                                      << "tmp.bmp" << false;
    QTest::addRow("a dot inside") << "tmp.bmp.abc.ef"
                                  << "tmp.bmp" << false;
    QTest::addRow("no dot") << "tmp.bmpabcdefg"
                            << "tmp.bmp" << false;
    QTest::addRow("another file") << "tmp.png.abcdef"
                                  << "tmp.bmp" << false;
    QTest::addRow("other case") << "TMP.BMP.abcdef"
                                << "tmp.bmp" << false;
    QTest::addRow("non-ASCII letter") << QStringLiteral("tmp.bmp.abcdé1") << "tmp.bmp" << false;
}

void TestLeftoverFiles::leftoverNames()
{
    QFETCH(QString, candidate);
    QFETCH(QString, base);
    QFETCH(bool, leftover);
    QCOMPARE(isLeftoverSaveName(candidate, base), leftover);
}

// The suffixes "Ab12Cd" and "zzzzzz" are removed, while "keep" is too short and "cfg.ini.Ab12Cd"
// belongs to another base.
void TestLeftoverFiles::removesOnlyLeftovers()
{
    QTemporaryDir dir;
    auto touch = [&dir](const QString &name) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(QStringLiteral("tmp.bmp"));
    touch(QStringLiteral("tmp.bmp.Ab12Cd"));
    touch(QStringLiteral("tmp.bmp.zzzzzz"));
    touch(QStringLiteral("tmp.bmp.keep"));
    touch(QStringLiteral("cfg.ini.Ab12Cd"));
    // "folder" and "linked" are six letters each, so these two entries have leftover names; they
    // must stay because one is a directory and the other a symbolic link to a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp.bmp.folder")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("cfg.ini.Ab12Cd")),
        dir.filePath(QStringLiteral("tmp.bmp.linked"))));

    // The order of the returned full paths is not relied on, so they are sorted before comparing.
    QStringList removed = removeLeftoverSaveFiles(dir.filePath(QStringLiteral("tmp.bmp")));
    removed.sort();
    QCOMPARE(removed,
        QStringList({ dir.filePath(QStringLiteral("tmp.bmp.Ab12Cd")),
            dir.filePath(QStringLiteral("tmp.bmp.zzzzzz")) }));
    // AllEntries also lists directories and links, so a removed folder or link would show up here
    // as missing.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left,
        QStringList({ QStringLiteral("cfg.ini.Ab12Cd"), QStringLiteral("tmp.bmp"),
            QStringLiteral("tmp.bmp.folder"), QStringLiteral("tmp.bmp.keep"),
            QStringLiteral("tmp.bmp.linked") }));
    // A folder that does not exist is no error.
    QVERIFY(removeLeftoverSaveFiles(dir.filePath(QStringLiteral("none/tmp.bmp"))).isEmpty());
}

// The temporary a real save makes, left by a save that never committed, is recognised.
void TestLeftoverFiles::removesWhatAnInterruptedSaveLeaves()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("cfg.ini"));
    QSaveFile save(target);
    // With no direct-write fallback the QSaveFile has to write through a temporary beside cfg.ini,
    // so one exists while the write is open.
    save.setDirectWriteFallback(false);
    QVERIFY(save.open(QIODevice::WriteOnly));
    save.write("[Run]\nAutoRun=true\n");
    // What QSaveFile names its temporary; a named one is what a kill can leave behind.
    const QStringList during = QDir(dir.path()).entryList(QDir::Files);
    for (const QString &name : during) {
        if (name != QLatin1String("cfg.ini"))
            QVERIFY2(isLeftoverSaveName(name, QStringLiteral("cfg.ini")), qPrintable(name));
    }
    save.cancelWriting();
    // Simulate the kill: a temporary of that form stays behind.
    QFile stray(target + QStringLiteral(".k9L2mQ"));
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Exactly one full path comes back, and the file is gone from disk afterwards.
    QCOMPARE(removeLeftoverSaveFiles(target), QStringList { stray.fileName() });
    QVERIFY(!QFile::exists(stray.fileName()));
}

// The real program, started in a copy of its folder, removes the leftovers of its four saved
// files (the wallpaper bitmap, the settings, the desktop values, the autostart entry) and nothing
// else.
void TestLeftoverFiles::programRemovesThemAtStart()
{
    // The program runs from the copy in app, next to DB1.MDB taken from the build folder; home
    // becomes its config and runtime folder.
    QTemporaryDir app;
    QTemporaryDir home;
    const QString built = QFileInfo(QStringLiteral(TOCKEL_APP_EXECUTABLE)).absolutePath();
    QVERIFY(
        QFile::copy(QStringLiteral(TOCKEL_APP_EXECUTABLE), app.filePath(QStringLiteral("Tockel"))));
    QVERIFY(
        QFile::copy(built + QStringLiteral("/DB1.MDB"), app.filePath(QStringLiteral("DB1.MDB"))));
    // Both subfolders must exist before the files below can be created in them.
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Tockel")));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("autostart")));
    const QStringList leftovers = { app.filePath(QStringLiteral("tmp.bmp.Ab12Cd")),
        app.filePath(QStringLiteral("cfg.ini.QwErTy")),
        home.filePath(QStringLiteral("Tockel/desktop.ini.Zx9Yw8")),
        home.filePath(QStringLiteral("autostart/Tockel.desktop.P0o9I8")) };
    // These stay: a suffix that is too short, a leftover-form name of DB1.MDB, which is not one of
    // the four saved files, and a leftover-form name of another ini file.
    const QStringList kept = { app.filePath(QStringLiteral("tmp.bmp.keep")),
        app.filePath(QStringLiteral("DB1.MDB.Ab12Cd")),
        home.filePath(QStringLiteral("Tockel/other.ini.Zx9Yw8")) };
    for (const QString &path : leftovers + kept) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // Together with the offscreen platform set below, this lets the program start with no screen.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":47"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No desktop shell is told about the wallpaper the start-up renders.
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(app.filePath(QStringLiteral("Tockel")), QStringList());
    QVERIFY(program.waitForStarted());
    // True while any of the four leftovers still exists.
    auto anyLeft = [&leftovers] {
        for (const QString &path : leftovers) {
            if (QFile::exists(path))
                return true;
        }
        return false;
    };
    // Polls for up to 60 seconds until all four are gone; the kept files are checked only after
    // the program has been killed and has finished.
    QTRY_VERIFY_WITH_TIMEOUT(!anyLeft(), 60000);
    program.kill();
    program.waitForFinished();
    for (const QString &path : kept)
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

// Builds a main with a QCoreApplication that runs every slot, leftoverNames once per data row.
QTEST_GUILESS_MAIN(TestLeftoverFiles)
#include "test_leftoverfiles.moc"
