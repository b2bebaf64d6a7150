// The autostart entry: AddAutoRun and RemoveAutoRun on the seam, and the XDG
// entry file that XdgAutoStart writes, its Exec line quoted for every path,
// checked by the desktop's own tools.
#include "app/TheGlobal.h"
#include "platform/Seams.h"
#include "platform/linux/XdgAutoStart.h"
#include "tests/support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tockel;
using namespace tockel::test;

class TestAutoStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void autoRunKeepsExistingValue();
    void autoRunWithoutKeyDoesNothing();
    void removeAutoRunOfMissingName();
    void execLineQuoting_data();
    void execLineQuoting();
    void entryFileValidates_data();
    void entryFileValidates();
    void entryStartsThatCopy_data();
    void entryStartsThatCopy();
    void autoStartFolderThatCannotBeMade();
};

void TestAutoStart::autoRunKeepsExistingValue()
{
    QTemporaryDir dir;
    FakeSeams seams;
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")));
    tockel::seams().autoStart = &store;
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/first/Tockel"));
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/second/Tockel"));
    QFile entry(store.entryPath(QStringLiteral("Tockel")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    QVERIFY(text.contains("Exec=/first/Tockel\n"));
    QVERIFY(!text.contains("second"));
    RemoveAutoRun(QStringLiteral("Tockel"));
    QVERIFY(!QFile::exists(store.entryPath(QStringLiteral("Tockel"))));
}

void TestAutoStart::autoRunWithoutKeyDoesNothing()
{
    FakeSeams seams;
    seams.autoStart.keyOpens = false;
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/p"));
    QVERIFY(seams.autoStart.values.isEmpty());
    seams.autoStart.values[QStringLiteral("Tockel")] = QStringLiteral("/p");
    RemoveAutoRun(QStringLiteral("Tockel"));
    QCOMPARE(seams.autoStart.values.size(), 1);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAutoStart::removeAutoRunOfMissingName()
{
    QTemporaryDir dir;
    FakeSeams seams;
    XdgAutoStart store(dir.filePath(QStringLiteral("a")));
    tockel::seams().autoStart = &store;
    RemoveAutoRun(QStringLiteral("Nothing"));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAutoStart::execLineQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::addRow("plain") << "/opt/Tockel/Tockel"
                           << "/opt/Tockel/Tockel";
    QTest::addRow("space") << "/opt/My Apps/Tockel"
                           << "\"/opt/My Apps/Tockel\"";
    QTest::addRow("dollar and backtick") << "/a$HOME/`id`/T"
                                         << "\"/a\\\\$HOME/\\\\`id\\\\`/T\"";
    QTest::addRow("double quote") << "/a\"b/T"
                                  << "\"/a\\\\\"b/T\"";
    QTest::addRow("backslash") << "/a\\b/T"
                               << "\"/a\\\\\\\\b/T\"";
    QTest::addRow("percent") << "/a%u/T"
                             << "env /a%%u/T";
    QTest::addRow("newline") << "/a\nExec=/bin/evil/T"
                             << "\"/a\\nExec=/bin/evil/T\"";
    QTest::addRow("semicolon") << "/a;rm -rf x/T"
                               << "\"/a;rm -rf x/T\"";
    QTest::addRow("equals") << "/a=b/T"
                            << "/a=b/T";
    QTest::addRow("percent and equals in a folder") << "/x/a=b%c/Tockel"
                                                    << "env -C /x/a=b%%c ./Tockel";
    QTest::addRow("percent, equals, space") << "/x/a b=%/Tockel"
                                            << "env -C \"/x/a b=%%\" ./Tockel";
    QTest::addRow("percent and equals in the name") << "/x%/a=b"
                                                    << "sh -c \"exec \\\\\"\\\\$0\\\\\"\" /x%%/a=b";
}

void TestAutoStart::execLineQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(XdgAutoStart::execLine(path), exec);
}

void TestAutoStart::entryFileValidates_data()
{
    execLineQuoting_data();
}

// The written entry passes desktop-file-validate and has exactly one Exec key.
void TestAutoStart::entryFileValidates()
{
    QFETCH(QString, path);
    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QTemporaryDir dir;
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")));
    QVERIFY(store.openKey());
    store.writeValue(QStringLiteral("Tockel"), path);
    QProcess p;
    p.start(validator, { store.entryPath(QStringLiteral("Tockel")) });
    QVERIFY(p.waitForFinished());
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    QFile f(store.entryPath(QStringLiteral("Tockel")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().count("\nExec="), 1);
}

void TestAutoStart::entryStartsThatCopy_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addRow("plain") << "plain"
                           << "Tockel";
    QTest::addRow("space and quote") << "my \"apps\""
                                     << "Tockel";
    QTest::addRow("percent") << "50%u"
                             << "Tockel";
    QTest::addRow("percent and equals") << "a=b%%c"
                                        << "Tockel";
    QTest::addRow("equals first") << "=%"
                                  << "Tockel";
    QTest::addRow("dollar, backtick, percent, equals") << "$HOME%=`id`"
                                                       << "Tockel";
    QTest::addRow("newline, percent, equals") << "a\nExec=x%"
                                              << "Tockel";
    QTest::addRow("percent and equals in the name") << "p%q"
                                                    << "To=ckel";
    QTest::addRow("dash folder") << "-C%="
                                 << "Tockel";
}

// A launcher started from the written entry runs that copy of the program, and
// only it.
void TestAutoStart::entryStartsThatCopy()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio is not installed");
    QTemporaryDir dir;
    const QString copy = dir.filePath(folder);
    QVERIFY(QDir().mkpath(copy));
    const QString program = copy + QLatin1Char('/') + name;
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The copy leaves a mark in its own folder; env -C starts it there by a
        // relative name.
        script.write("#!/bin/sh\nd=$(dirname \"$0\")\nprintf ran > \"$d/ran\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")));
    QVERIFY(store.openKey());
    store.writeValue(QStringLiteral("Tockel"), program);
    QProcess launch;
    launch.start(gio, { QStringLiteral("launch"), store.entryPath(QStringLiteral("Tockel")) });
    QVERIFY(launch.waitForFinished());
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy + QStringLiteral("/ran")), 20000);
    QFile mark(copy + QStringLiteral("/ran"));
    QVERIFY(mark.open(QIODevice::ReadOnly));
    QCOMPARE(mark.readAll(), QByteArray("ran"));

    // systemd's autostart generator (where there is one) accepts the entry and
    // makes its unit.
    const QString generator
        = QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    if (!QFileInfo(generator).isExecutable())
        return;
    const QString units = dir.filePath(QStringLiteral("units"));
    QVERIFY(QDir().mkpath(units));
    QProcess generate;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("none")));
    generate.setProcessEnvironment(env);
    generate.start(generator, { units, units, units });
    QVERIFY(generate.waitForFinished());
    QVERIFY2(QFile::exists(units + QStringLiteral("/app-Tockel@autostart.service")),
        generate.readAllStandardError().constData());
}

void TestAutoStart::autoStartFolderThatCannotBeMade()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    FakeSeams seams;
    XdgAutoStart store(blocker + QStringLiteral("/autostart"));
    tockel::seams().autoStart = &store;
    QVERIFY(!store.openKey());
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/p"));
    QVERIFY(!store.valueExists(QStringLiteral("Tockel")));
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "test_autostart.moc"
