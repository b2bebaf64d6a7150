// The autostart entry: AddAutoRun and RemoveAutoRun on the seam, and the XDG
// entry file that XdgAutoStart writes, its Exec line quoted for every path,
// checked by the desktop's own tools; a program in a folder whose name is not
// UTF-8 started through the private link, or no entry at all.
#include "app/TheGlobal.h"
#include "platform/Error.h"
#include "platform/LocalPath.h"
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
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tockel;
using namespace tockel::test;

// Each slot makes its own QTemporaryDir, and every XdgAutoStart store in these slots writes under
// it, so the slots share no files and can run in any order.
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
    void entryForFolderNotUtf8StartsThatCopy();
    void entryRefusedWithoutPrivateLink_data();
    void entryRefusedWithoutPrivateLink();
};

void TestAutoStart::autoRunKeepsExistingValue()
{
    QTemporaryDir dir;
    // FakeSeams is made before the store is pointed into tockel::seams(), so AddAutoRun and
    // RemoveAutoRun below reach the real XdgAutoStart and write actual files.
    FakeSeams seams;
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")));
    tockel::seams().autoStart = &store;
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/first/Tockel"));
    // The second call names a different path, so the checks below show that an existing value is
    // kept rather than overwritten.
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
    // With the fake's key refusing to open, both AddAutoRun and RemoveAutoRun must leave the
    // stored values as they were and show no message.
    seams.autoStart.keyOpens = false;
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/p"));
    QVERIFY(seams.autoStart.values.isEmpty());
    // The value is put in by hand so that RemoveAutoRun has something it could wrongly delete; the
    // size staying 1 shows it did not.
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
    // Nothing was ever added under this name, so removing it must pass quietly, with no message
    // shown.
    RemoveAutoRun(QStringLiteral("Nothing"));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAutoStart::execLineQuoting_data()
{
    // Each expected value is the text as it appears in the file, after backslashes are doubled for
    // the desktop file's string escaping; for example the dollar row quotes the path and puts one
    // backslash before each $ and backtick, which the file then stores as two.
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
    // A percent sign is doubled so the launcher does not read it as a field code, and the line
    // runs through env.
    QTest::addRow("percent") << "/a%u/T"
                             << "env /a%%u/T";
    // The newline becomes the two characters backslash and n inside the quotes, so no second Exec
    // key can start; entryFileValidates checks there is exactly one.
    QTest::addRow("newline") << "/a\nExec=/bin/evil/T"
                             << "\"/a\\nExec=/bin/evil/T\"";
    QTest::addRow("semicolon") << "/a;rm -rf x/T"
                               << "\"/a;rm -rf x/T\"";
    // An equals sign alone needs no env and no quoting.
    QTest::addRow("equals") << "/a=b/T"
                            << "/a=b/T";
    // With both percent and equals, a plain env would read the path as a variable assignment, so
    // env -C changes into the folder and starts the program by the relative name ./Tockel.
    QTest::addRow("percent and equals in a folder") << "/x/a=b%c/Tockel"
                                                    << "env -C /x/a=b%%c ./Tockel";
    QTest::addRow("percent, equals, space") << "/x/a b=%/Tockel"
                                            << "env -C \"/x/a b=%%\" ./Tockel";
    // When the equals sign is in the program's own name, env -C cannot help, so sh runs it,
    // passing the path as $0 and execing "$0".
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
    // The rows are the quoting rows; only the path column is fetched, and the exec column is
    // unused here.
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
    // openKey creates the autostart folder and has to succeed before writeValue, which writes the
    // entry file into it.
    QVERIFY(store.openKey());
    store.writeValue(QStringLiteral("Tockel"), path);
    QProcess p;
    p.start(validator, { store.entryPath(QStringLiteral("Tockel")) });
    QVERIFY(p.waitForFinished());
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    QFile f(store.entryPath(QStringLiteral("Tockel")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The leading newline makes the search match only a key at the start of a line, so an Exec=
    // that a newline in the path smuggled into a new line would also be counted.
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
    // In a C++ literal "%%" is two real percent signs in the folder name, so the Exec line must
    // double each one.
    QTest::addRow("percent and equals") << "a=b%%c"
                                        << "Tockel";
    // A folder starting with "=" and one starting with "-" (further down) probe how env would read
    // its arguments if the folder were passed to it.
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
    // dir.filePath gives an absolute path, so every row's program path starts with the temporary
    // folder.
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
    // gio launch reads the entry file itself, so this checks the Exec line the way a desktop
    // session would parse it.
    launch.start(gio, { QStringLiteral("launch"), store.entryPath(QStringLiteral("Tockel")) });
    QVERIFY(launch.waitForFinished());
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
    // The shell makes the file before it writes to it: wait for what it writes.
    const auto mark = [&copy] {
        QFile file(copy + QStringLiteral("/ran"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // gio can return before the started program has run, so the mark is polled for up to 20000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(mark(), QByteArray("ran"), 20000);

    // systemd's autostart generator (where there is one) accepts the entry and
    // makes its unit.
    const QString generator
        = QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    // Where the generator is missing, the gio check above is the whole test.
    if (!QFileInfo(generator).isExecutable())
        return;
    const QString units = dir.filePath(QStringLiteral("units"));
    QVERIFY(QDir().mkpath(units));
    QProcess generate;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The generator looks for entries under XDG_CONFIG_HOME/autostart, which is where the store
    // wrote; pointing XDG_CONFIG_DIRS at a folder that does not exist keeps system-wide entries
    // out.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("none")));
    generate.setProcessEnvironment(env);
    // A systemd generator takes three output folders (normal, early and late); all three point to
    // the same place, so the unit is found wherever it lands.
    generate.start(generator, { units, units, units });
    QVERIFY(generate.waitForFinished());
    QVERIFY2(QFile::exists(units + QStringLiteral("/app-Tockel@autostart.service")),
        generate.readAllStandardError().constData());
}

void TestAutoStart::autoStartFolderThatCannotBeMade()
{
    QTemporaryDir dir;
    // A plain file sits where a folder would have to be made, so creating autostart beneath it has
    // to fail.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    FakeSeams seams;
    XdgAutoStart store(blocker + QStringLiteral("/autostart"));
    tockel::seams().autoStart = &store;
    QVERIFY(!store.openKey());
    // After openKey has failed, AddAutoRun must not create an entry.
    AddAutoRun(QStringLiteral("Tockel"), QStringLiteral("/p"));
    QVERIFY(!store.valueExists(QStringLiteral("Tockel")));
}

namespace {

// A script that leaves mark (an absolute path) when it runs.
bool writeMarkingProgram(const QByteArray &path, const QByteArray &mark)
{
    QFile script(QFile::decodeName(path));
    // The file is opened by its raw bytes because the name may not be valid UTF-8; mode 0700 makes
    // the script executable as soon as it is created.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
    // QFile takes over the descriptor with AutoCloseHandle, so it is closed when script goes out
    // of scope.
    if (fd < 0 || !script.open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle))
        return false;
    return script.write("#!/bin/sh\nprintf ran > '" + mark + "'\n") > 0;
}

QByteArray linkTarget(const QByteArray &link)
{
    char target[4096];
    // readlink does not end the text with a null byte, so only the n bytes it reports are used; an
    // error or an empty target gives an empty array.
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, qsizetype(n)) : QByteArray();
}

// Removes a tree by its bytes: QTemporaryDir cannot remove names that are not valid UTF-8.
struct RemoveTree
{
    // These are the raw bytes of the tree's root, not Qt text, so names that Qt cannot round-trip
    // are still reached.
    QByteArray path;
    // FTW_DEPTH visits every child before its folder, so each folder is already empty when remove
    // reaches it; FTW_PHYS removes links themselves and not what they point to; 16 caps the open
    // descriptors.
    ~RemoveTree()
    {
        ::nftw(
            path.constData(),
            [](const char *name, const struct stat *, int, FTW *) { return ::remove(name); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

} // namespace

// A copy in a folder whose name is not valid UTF-8, beside a look-alike folder named by what Qt's
// text of that name encodes to, holding a trap: the entry starts the copy through a link in the
// private data folder, never the trap, with gio and with systemd's generator.
void TestAutoStart::entryForFolderNotUtf8StartsThatCopy()
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        QSKIP("gio is not installed");
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    // Declared after dir, so it is destroyed first and clears the tree, the non-UTF-8 names
    // included, before QTemporaryDir tries.
    const RemoveTree removeTree { base };
    // The last byte is not valid UTF-8 on its own, so decoding to text and encoding back gives
    // different bytes; the check two lines down makes sure of this.
    const QByteArray real = base + "/caf\xe9";
    const QString text = QFile::decodeName(real);
    const QByteArray lookAlike = QFile::encodeName(text);
    QVERIFY(lookAlike != real);
    QCOMPARE(::mkdir(real.constData(), 0700), 0);
    QCOMPARE(::mkdir(lookAlike.constData(), 0700), 0);
    QVERIFY(writeMarkingProgram(real + "/Tockel", base + "/real-ran"));
    QVERIFY(writeMarkingProgram(lookAlike + "/Tockel", base + "/trap-ran"));
    // Registering the real bytes for the decoded prefix lets the store resolve the text path back
    // to the real folder, which the link target check below relies on.
    registerFolderBytes(text + QLatin1Char('/'), real + '/');

    const QByteArray linkFolder = base + "/data/tockel";
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")), linkFolder);
    QVERIFY(store.openKey());
    store.writeValue(QStringLiteral("Tockel"), text + QStringLiteral("/Tockel"));
    const QString link = QFile::decodeName(linkFolder + "/Tockel");
    // The link in the private folder must point at the real bytes and never at the look-alike that
    // encoding the text would give.
    QCOMPARE(linkTarget(linkFolder + "/Tockel"), QByteArray(real + "/Tockel"));
    QFile entry(store.entryPath(QStringLiteral("Tockel")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray entryText = entry.readAll();
    // The Exec line names the link, whose path is valid text, instead of the folder whose name is
    // not.
    QVERIFY2(entryText.contains(QByteArray("\nExec=" + linkFolder + "/Tockel\n")),
        entryText.constData());

    QProcess launch;
    launch.start(gio, { QStringLiteral("launch"), store.entryPath(QStringLiteral("Tockel")) });
    QVERIFY(launch.waitForFinished());
    QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("real-ran"))), 20000);
    // After real-ran has appeared, a missing trap-ran shows that the look-alike's program never
    // ran.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("trap-ran"))));

    const QString generator
        = QStringLiteral("/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator");
    if (QFileInfo(generator).isExecutable()) {
        const QString units = dir.filePath(QStringLiteral("units"));
        QVERIFY(QDir().mkpath(units));
        QProcess generate;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("none")));
        generate.setProcessEnvironment(env);
        generate.start(generator, { units, units, units });
        QVERIFY(generate.waitForFinished());
        QFile unit(units + QStringLiteral("/app-Tockel@autostart.service"));
        QVERIFY2(unit.open(QIODevice::ReadOnly), generate.readAllStandardError().constData());
        const QByteArray unitText = unit.readAll();
        // A ":" after ExecStart= tells systemd not to expand environment variables in the command,
        // so the link path must appear right after it.
        QVERIFY2(unitText.contains(QByteArray("ExecStart=:" + linkFolder + "/Tockel")),
            unitText.constData());
    }

    // Removing the entry removes its link too.
    store.deleteValue(QStringLiteral("Tockel"));
    QVERIFY(!QFile::exists(store.entryPath(QStringLiteral("Tockel"))));
    // isSymLink is checked because the link's target still exists, so an exists() check on the
    // link could not tell it apart.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestAutoStart::entryRefusedWithoutPrivateLink_data()
{
    QTest::addColumn<QString>("problem");
    // A data folder that all users can write to lets others swap the link, so the store must
    // refuse it.
    QTest::addRow("data folder open to all") << "open";
    QTest::addRow("a file where the link goes") << "file";
    QTest::addRow("no data folder") << "none";
}

// Where no private link can be made, no entry is written and the error names the program's path.
void TestAutoStart::entryRefusedWithoutPrivateLink()
{
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const RemoveTree removeTree { base };
    // As in the other slot, the last byte is not valid UTF-8 alone, so a private link is the only
    // way an entry could start this program.
    const QByteArray real = base + "/na\xefve";
    QCOMPARE(::mkdir(real.constData(), 0700), 0);
    QVERIFY(writeMarkingProgram(real + "/Tockel", base + "/ran"));
    const QString text = QFile::decodeName(real);
    registerFolderBytes(text + QLatin1Char('/'), real + '/');
    QByteArray linkFolder = base + "/data/tockel";
    QVERIFY(QDir().mkpath(QFile::decodeName(linkFolder)));
    if (problem == QLatin1String("open"))
        QCOMPARE(::chmod(QByteArray(base + "/data").constData(), 0777), 0);
    else if (problem == QLatin1String("file"))
        QVERIFY(writeMarkingProgram(linkFolder + "/Tockel", base + "/other"));
    else
        linkFolder.clear();
    XdgAutoStart store(dir.filePath(QStringLiteral("autostart")), linkFolder);
    QVERIFY(store.openKey());
    try {
        // writeValue reports the refusal by throwing Error; returning normally means an entry was
        // written and the test fails.
        store.writeValue(QStringLiteral("Tockel"), text + QStringLiteral("/Tockel"));
        QFAIL("an entry was written");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Failed to set data for 'Tockel': ")),
            qPrintable(e.message()));
        // The message must carry the program's path as text, so the user can tell which copy could
        // not be started.
        QVERIFY2(e.message().contains(text + QStringLiteral("/Tockel")), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(store.entryPath(QStringLiteral("Tockel"))));
    // The file that was already in the link's place must be left alone, not replaced by a link.
    if (problem == QLatin1String("file"))
        QVERIFY(!QFileInfo(QFile::decodeName(linkFolder + "/Tockel")).isSymLink());
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the slots run without a display.
QTEST_GUILESS_MAIN(TestAutoStart)
#include "test_autostart.moc"
