// The wallpaper setters, the user's desktop values file, the desktop-program test and the commands
// the desktop-shell setter runs for each desktop.
#include "core/CalendarClass.h"
#include "platform/Error.h"
#include "platform/Seams.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/DesktopValues.h"
#include "platform/linux/LinuxDesktop.h"
#include "tests/support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace tockel;
using namespace tockel::test;

namespace {

// Sets or unsets environment variables for its life and puts the old values back.
class EnvScope
{
public:
    ~EnvScope()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    void set(const char *name, const QString &value)
    {
        save(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        m_saved.emplace_back(
            QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

// Records every command; answers from a table of outputs (a command not in it fails), or hands
// the command on to another runner.
class RecordingRunner : public CommandRunner
{
public:
    QList<QStringList> commands;
    QHash<QString, QByteArray> outputs; // "program arg …" → standard output
    CommandRunner *forward = nullptr;

    Result run(const QString &program, const QStringList &arguments) override
    {
        commands << (QStringList { program } + arguments);
        if (forward)
            return forward->run(program, arguments);
        const QString key = (QStringList { program } + arguments).join(QLatin1Char(' '));
        if (!outputs.contains(key))
            return {};
        return { true, outputs.value(key) };
    }
};

using Commands = QList<QStringList>;
using Outputs = QHash<QString, QByteArray>;

const QString Picture = QStringLiteral("/home/ann/My Tockel/tmp.bmp");
const QString PictureUri = QStringLiteral("file:///home/ann/My%20Tockel/tmp.bmp");

QStringList gsettings(const QStringList &args)
{
    return QStringList { QStringLiteral("gsettings") } + args;
}

QStringList xfconf(const QString &property, const QString &type, const QString &value)
{
    return { QStringLiteral("xfconf-query"), QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
        QStringLiteral("-p"), property, QStringLiteral("-n"), QStringLiteral("-t"), type,
        QStringLiteral("-s"), value };
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void registrySetterWritesInOrderThenNotifies();
    void registrySetterIgnoresExactlyFalse_data();
    void registrySetterIgnoresExactlyFalse();
    void registrySetterWriteFailureEscapes();
    void activeDesktopSetter();
    void valuesFileFormat();
    void valuesFileKeepsOtherLinesAndReplaces();
    void valuesFileDefaultsToXdgConfig();
    void valuesWriteFailure();
    void changeWithoutDisplayDoesNothing();
    void screenSizeIsPrimaryScreenInDevicePixels();
    void activeDesktopByEnvironment_data();
    void activeDesktopByEnvironment();
    void shellCommands_data();
    void shellCommands();
    void swayGetsPlainPath();
    void gnomeKeysForReal();
    void literals_data();
    void literals();
    void processRunner();
};

void TestDesktop::registrySetterWritesInOrderThenNotifies()
{
    FakeSeams seams;
    TCalendar().SetWallpaperByRegistry(
        QStringLiteral("/app/tmp.bmp"), QStringLiteral("0"), QStringLiteral("2"));
    QCOMPARE(seams.desktop.calls,
        (QStringList { QStringLiteral("write(TileWallPaper=0)"),
            QStringLiteral("write(WallPaper=/app/tmp.bmp)"),
            QStringLiteral("write(WallPaperStyle=2)"), QStringLiteral("change()") }));
}

void TestDesktop::registrySetterIgnoresExactlyFalse_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("applied");
    QTest::addRow("false") << "false" << false;
    QTest::addRow("False") << "False" << true;
    QTest::addRow("false with a blank") << "false " << true;
}

void TestDesktop::registrySetterIgnoresExactlyFalse()
{
    QFETCH(QString, path);
    QFETCH(bool, applied);
    FakeSeams seams;
    TCalendar().SetWallpaperByRegistry(path, QStringLiteral("0"), QStringLiteral("0"));
    TCalendar().SetWallpaperByActiveDesktop(path);
    QCOMPARE(seams.desktop.calls.size(), applied ? 5 : 0);
}

void TestDesktop::registrySetterWriteFailureEscapes()
{
    FakeSeams seams;
    seams.desktop.failWrites = true;
    try {
        TCalendar().SetWallpaperByRegistry(
            QStringLiteral("/app/tmp.bmp"), QStringLiteral("0"), QStringLiteral("0"));
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'TileWallPaper'"));
    }
    QVERIFY(seams.desktop.calls.isEmpty());
}

void TestDesktop::activeDesktopSetter()
{
    FakeSeams seams;
    TCalendar().SetWallpaperByActiveDesktop(QStringLiteral("/app/tmp.bmp"));
    QCOMPARE(seams.desktop.calls, QStringList { QStringLiteral("shell(/app/tmp.bmp)") });
}

void TestDesktop::valuesFileFormat()
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Tockel/desktop.ini");
    RecordingRunner runner;
    LinuxDesktop desktop(file, runner);
    FakeSeams fakes;
    seams().desktop = &desktop;
    TCalendar().SetWallpaperByRegistry(
        QStringLiteral("/app/a\\b\nc.bmp"), QStringLiteral("0"), QStringLiteral("0"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(),
        QByteArray("[Control Panel\\Desktop]\n"
                   "TileWallPaper = 0\n"
                   "WallPaper = /app/a\\\\b\\nc.bmp\n"
                   "WallPaperStyle = 0\n"));
    QCOMPARE(
        desktop.values().read(QStringLiteral("WallPaper")), QStringLiteral("/app/a\\b\nc.bmp"));
    QVERIFY(runner.commands.isEmpty());
}

void TestDesktop::valuesFileKeepsOtherLinesAndReplaces()
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/desktop.ini");
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("; kept\r\n[Other]\r\nWallPaper=other\r\n\r\n[control panel\\desktop]\r\n"
                  "wallpaper=old\r\nColors=1\r\n\r\n[Last]\r\nx=y\r\n");
    }
    DesktopValues values(file);
    values.write(QStringLiteral("WallPaper"), QStringLiteral("/new.bmp"));
    values.write(QStringLiteral("TileWallPaper"), QStringLiteral("1"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(),
        QByteArray("; kept\n\n\n[Other]\nWallPaper = other\n\n\n[control panel\\desktop]\n"
                   "wallpaper = /new.bmp\nColors = 1\nTileWallPaper = 1\n\n\n[Last]\nx = y\n"));
    QCOMPARE(values.read(QStringLiteral("wallpaper")), QStringLiteral("/new.bmp"));
    QCOMPARE(values.read(QStringLiteral("WallPaperStyle")), QString());
}

void TestDesktop::valuesFileDefaultsToXdgConfig()
{
    EnvScope env;
    env.set("XDG_CONFIG_HOME", QStringLiteral("/somewhere/config"));
    QCOMPARE(DesktopValues::defaultFile(), QStringLiteral("/somewhere/config/Tockel/desktop.ini"));
    env.unset("XDG_CONFIG_HOME");
    QCOMPARE(DesktopValues::defaultFile(),
        QDir::homePath() + QStringLiteral("/.config/Tockel/desktop.ini"));
    env.set("XDG_CONFIG_HOME", QStringLiteral("relative"));
    QCOMPARE(DesktopValues::defaultFile(),
        QDir::homePath() + QStringLiteral("/.config/Tockel/desktop.ini"));
}

void TestDesktop::valuesWriteFailure()
{
    QTemporaryDir dir;
    // A file where the folder should be: no user, root included, can write below it.
    QFile blocker(dir.path() + QStringLiteral("/Tockel"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingRunner runner;
    LinuxDesktop desktop(dir.path() + QStringLiteral("/Tockel/desktop.ini"), runner);
    QVERIFY_THROWS_EXCEPTION(
        Error, desktop.writeDesktopValue(QStringLiteral("WallPaper"), QStringLiteral("x")));
    try {
        desktop.writeDesktopValue(QStringLiteral("WallPaper"), QStringLiteral("x"));
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'WallPaper'"));
    }
    // An existing file that is a folder cannot be replaced either.
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/d/desktop.ini")));
    DesktopValues values(dir.path() + QStringLiteral("/d/desktop.ini"));
    QVERIFY_THROWS_EXCEPTION(
        Error, values.write(QStringLiteral("TileWallPaper"), QStringLiteral("0")));
}

void TestDesktop::changeWithoutDisplayDoesNothing()
{
    EnvScope env;
    env.unset("DISPLAY");
    QTemporaryDir dir;
    RecordingRunner runner;
    LinuxDesktop desktop(dir.path() + QStringLiteral("/desktop.ini"), runner);
    desktop.writeDesktopValue(
        QStringLiteral("WallPaper"), dir.path() + QStringLiteral("/none.bmp"));
    desktop.sendWallpaperChange();
    QVERIFY(runner.commands.isEmpty());
}

void TestDesktop::screenSizeIsPrimaryScreenInDevicePixels()
{
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(desktop.screenSize(),
        (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    QVERIFY(!desktop.screenSize().isEmpty());
}

void TestDesktop::activeDesktopByEnvironment_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QString>("sessionType");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<bool>("active");
    for (const char *name : { "GNOME", "ubuntu:GNOME", "Unity", "Budgie:GNOME", "X-Cinnamon",
             "MATE", "XFCE", "KDE", "LXQt", "LXDE", "gnome" })
        QTest::addRow("%s", name) << name << "x11"
                                  << "" << true;
    QTest::addRow("i3") << "i3"
                        << "x11"
                        << "" << false;
    QTest::addRow("nothing") << ""
                             << ""
                             << "" << false;
    QTest::addRow("GNOMEX is no GNOME") << "GNOMEX"
                                        << "x11"
                                        << "" << false;
    QTest::addRow("wayland session") << ""
                                     << "wayland"
                                     << "" << true;
    QTest::addRow("wayland display") << ""
                                     << "tty"
                                     << "wayland-0" << true;
    QTest::addRow("sway") << "sway"
                          << "wayland"
                          << "wayland-1" << true;
}

void TestDesktop::activeDesktopByEnvironment()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QString, sessionType);
    QFETCH(QString, waylandDisplay);
    QFETCH(bool, active);
    EnvScope env;
    env.unset("DISPLAY"); // no X display: no desktop window to find
    env.set("XDG_CURRENT_DESKTOP", currentDesktop);
    env.set("XDG_SESSION_TYPE", sessionType);
    if (waylandDisplay.isEmpty())
        env.unset("WAYLAND_DISPLAY");
    else
        env.set("WAYLAND_DISPLAY", waylandDisplay);
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner);
    QCOMPARE(desktop.isActiveDesktopOn(), active);
}

void TestDesktop::shellCommands_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<Commands>("expected");

    const QStringList allKeys { QStringLiteral("color-shading-type"),
        QStringLiteral("picture-options"), QStringLiteral("picture-uri"),
        QStringLiteral("picture-uri-dark") };
    const QString gnome = QStringLiteral("org.gnome.desktop.background");
    const QString gnomeList = QStringLiteral("gsettings list-keys ") + gnome;
    const QString quotedUri = QLatin1Char('\'') + PictureUri + QLatin1Char('\'');
    const Commands gnomeCommands { gsettings({ QStringLiteral("list-keys"), gnome }),
        gsettings({ QStringLiteral("set"), gnome, QStringLiteral("picture-options"),
            QStringLiteral("'centered'") }),
        gsettings({ QStringLiteral("reset"), gnome, QStringLiteral("picture-uri") }),
        gsettings({ QStringLiteral("set"), gnome, QStringLiteral("picture-uri"), quotedUri }),
        gsettings({ QStringLiteral("reset"), gnome, QStringLiteral("picture-uri-dark") }),
        gsettings(
            { QStringLiteral("set"), gnome, QStringLiteral("picture-uri-dark"), quotedUri }) };
    QTest::addRow("GNOME") << "ubuntu:GNOME"
                           << Outputs { { gnomeList,
                                  allKeys.join(QLatin1Char('\n')).toUtf8() + '\n' } }
                           << gnomeCommands;
    QTest::addRow("Budgie") << "Budgie:GNOME"
                            << Outputs { { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() } }
                            << gnomeCommands;
    QTest::addRow("GNOME without dark key")
        << "GNOME" << Outputs { { gnomeList, "picture-options\npicture-uri\n" } }
        << gnomeCommands.mid(0, 4);
    QTest::addRow("GNOME schema missing") << "GNOME" << Outputs {} << gnomeCommands.mid(0, 1);

    const QString cinnamon = QStringLiteral("org.cinnamon.desktop.background");
    QTest::addRow("Cinnamon")
        << "X-Cinnamon"
        << Outputs { { QStringLiteral("gsettings list-keys ") + cinnamon,
               "picture-options\npicture-uri\n" } }
        << Commands { gsettings({ QStringLiteral("list-keys"), cinnamon }),
               gsettings({ QStringLiteral("set"), cinnamon, QStringLiteral("picture-options"),
                   QStringLiteral("'centered'") }),
               gsettings({ QStringLiteral("reset"), cinnamon, QStringLiteral("picture-uri") }),
               gsettings(
                   { QStringLiteral("set"), cinnamon, QStringLiteral("picture-uri"), quotedUri }) };

    const QString mate = QStringLiteral("org.mate.background");
    QTest::addRow("MATE")
        << "MATE"
        << Outputs { { QStringLiteral("gsettings list-keys ") + mate,
               "picture-filename\npicture-options\n" } }
        << Commands { gsettings({ QStringLiteral("list-keys"), mate }),
               gsettings({ QStringLiteral("set"), mate, QStringLiteral("picture-options"),
                   QStringLiteral("'centered'") }),
               gsettings({ QStringLiteral("reset"), mate, QStringLiteral("picture-filename") }),
               gsettings({ QStringLiteral("set"), mate, QStringLiteral("picture-filename"),
                   QLatin1Char('\'') + Picture + QLatin1Char('\'') }) };

    const QStringList xfceList { QStringLiteral("xfconf-query"), QStringLiteral("-c"),
        QStringLiteral("xfce4-desktop"), QStringLiteral("-l") };
    const QString m0 = QStringLiteral("/backdrop/screen0/monitorVGA-1/workspace0");
    const QString m1 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1");
    Commands xfce { xfceList };
    for (const QString &prefix : { m0, m1 }) {
        xfce << xfconf(
            prefix + QStringLiteral("/image-style"), QStringLiteral("int"), QStringLiteral("1"))
             << xfconf(prefix + QStringLiteral("/last-image"), QStringLiteral("string"), QString())
             << xfconf(prefix + QStringLiteral("/last-image"), QStringLiteral("string"), Picture);
    }
    QTest::addRow("XFCE") << "XFCE"
                          << Outputs { { xfceList.join(QLatin1Char(' ')),
                                 (m0 + QStringLiteral("/color-style\n") + m0
                                     + QStringLiteral("/last-image\n") + m1
                                     + QStringLiteral("/last-image\n/desktop-icons/style\n"))
                                     .toUtf8() } }
                          << xfce;
    const QString first = QStringLiteral("/backdrop/screen0/monitor0/workspace0");
    QTest::addRow("XFCE without pictures yet")
        << "XFCE" << Outputs { { xfceList.join(QLatin1Char(' ')), "/desktop-icons/style\n" } }
        << Commands { xfceList,
               xfconf(first + QStringLiteral("/image-style"), QStringLiteral("int"),
                   QStringLiteral("1")),
               xfconf(first + QStringLiteral("/last-image"), QStringLiteral("string"), QString()),
               xfconf(first + QStringLiteral("/last-image"), QStringLiteral("string"), Picture) };
    QTest::addRow("XFCE settings not running") << "XFCE" << Outputs {} << Commands { xfceList };

    const QString script
        = QStringLiteral(
              "var all = desktops();\n"
              "for (var i = 0; i < all.length; i++) {\n"
              "    var d = all[i];\n"
              "    d.wallpaperPlugin = \"org.kde.image\";\n"
              "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
              "    d.writeConfig(\"Image\", \"\");\n"
              "    d.writeConfig(\"FillMode\", 6);\n"
              "    d.writeConfig(\"Image\", \"")
        + PictureUri + QStringLiteral("\");\n}\n");
    QTest::addRow("KDE") << "KDE" << Outputs {}
                         << Commands { { QStringLiteral("dbus-send"), QStringLiteral("--session"),
                                QStringLiteral("--dest=org.kde.plasmashell"),
                                QStringLiteral("--type=method_call"),
                                QStringLiteral("/PlasmaShell"),
                                QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                                QStringLiteral("string:") + script } };

    for (const char *program : { "pcmanfm-qt", "pcmanfm" }) {
        QTest::addRow("%s", program)
            << (QLatin1String(program) == QLatin1String("pcmanfm") ? "LXDE" : "LXQt") << Outputs {}
            << Commands { { QLatin1String(program), QStringLiteral("--wallpaper-mode=color") },
                   { QLatin1String(program), QStringLiteral("--set-wallpaper=") + Picture,
                       QStringLiteral("--wallpaper-mode=center") } };
    }
    QTest::addRow("unknown desktop") << "i3" << Outputs {} << Commands {};
}

void TestDesktop::shellCommands()
{
    QFETCH(QString, currentDesktop);
    QFETCH(Outputs, outputs);
    QFETCH(Commands, expected);
    EnvScope env;
    env.set("XDG_CURRENT_DESKTOP", currentDesktop);
    env.unset("SWAYSOCK");
    RecordingRunner runner;
    runner.outputs = outputs;
    LinuxDesktop desktop(QString(), runner);
    desktop.setShellWallpaper(Picture);
    QCOMPARE(runner.commands, expected);
}

void TestDesktop::swayGetsPlainPath()
{
    QTemporaryDir dir;
    EnvScope env;
    env.set("XDG_CURRENT_DESKTOP", QString());
    env.set("SWAYSOCK", QStringLiteral("/run/sway.sock"));
    env.set("XDG_RUNTIME_DIR", dir.path());
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner);

    desktop.setShellWallpaper(QStringLiteral("/opt/tockel/tmp.bmp"));
    // A path that sway would split or expand goes through a link of a plain name.
    const QString odd = dir.path() + QStringLiteral("/a b;$(x)/tmp.bmp");
    QVERIFY(QDir().mkpath(QFileInfo(odd).path()));
    desktop.setShellWallpaper(odd);
    const QString link = dir.path() + QStringLiteral("/tockel-wallpaper.bmp");
    const QStringList sway { QStringLiteral("swaymsg"), QStringLiteral("output"),
        QStringLiteral("*"), QStringLiteral("bg") };
    QCOMPARE(runner.commands,
        (Commands {
            sway + QStringList { QStringLiteral("/opt/tockel/tmp.bmp"), QStringLiteral("center") },
            sway + QStringList { link, QStringLiteral("center") } }));
    QCOMPARE(QFileInfo(link).symLinkTarget(), odd);
}

void TestDesktop::gnomeKeysForReal()
{
    const QString gsettingsProgram = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettingsProgram.isEmpty())
        QSKIP("gsettings is not installed");
    QTemporaryDir config;
    EnvScope env;
    // The key-file back end keeps the keys in a file of the private config folder: no session bus
    // and no desktop needed.
    env.set("GSETTINGS_BACKEND", QStringLiteral("keyfile"));
    env.set("XDG_CONFIG_HOME", config.path());
    env.set("XDG_CURRENT_DESKTOP", QStringLiteral("GNOME"));
    ProcessRunner real;
    if (!real.run(gsettingsProgram,
                 { QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.background") })
             .ok)
        QSKIP("the GNOME desktop schemas are not installed");
    RecordingRunner runner;
    runner.forward = &real;
    LinuxDesktop desktop(QString(), runner);

    const QString path = config.path() + QStringLiteral("/it's #1/tmp.bmp");
    desktop.setShellWallpaper(path);
    desktop.setShellWallpaper(path);
    auto get = [&](const char *key) {
        return QString::fromUtf8(
            real.run(gsettingsProgram,
                    { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                        QLatin1String(key) })
                .output.trimmed());
    };
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    QVERIFY(uri.contains(QStringLiteral("%23")));
    // gsettings prints a text holding an apostrophe in double quotes.
    QCOMPARE(get("picture-uri"), QStringLiteral("\"") + uri + QStringLiteral("\""));
    QCOMPARE(get("picture-uri-dark"), get("picture-uri"));
    QCOMPARE(get("picture-options"), QStringLiteral("'centered'"));
    // Each change resets the key before setting it, so that an unchanged path still counts.
    QCOMPARE(runner.commands.size(), 12);
    QCOMPARE(runner.commands[8].mid(0, 4),
        gsettings({ QStringLiteral("reset"), QStringLiteral("org.gnome.desktop.background"),
            QStringLiteral("picture-uri") }));
}

void TestDesktop::literals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gvariant");
    QTest::addColumn<QString>("script");
    QTest::addRow("plain") << "/a/b.bmp"
                           << "'/a/b.bmp'"
                           << "\"/a/b.bmp\"";
    QTest::addRow("quotes") << "it's \"x\""
                            << "'it\\'s \"x\"'"
                            << "\"it's \\\"x\\\"\"";
    QTest::addRow("backslash") << "a\\b"
                               << "'a\\\\b'"
                               << "\"a\\\\b\"";
    QTest::addRow("line feed") << "a\nb"
                               << "'a\\u000ab'"
                               << "\"a\\u000ab\"";
    QTest::addRow("line separator")
        << QStringLiteral("a\u2028b") << QStringLiteral("'a\u2028b'") << "\"a\\u2028b\"";
}

void TestDesktop::literals()
{
    QFETCH(QString, text);
    QFETCH(QString, gvariant);
    QFETCH(QString, script);
    QCOMPARE(DesktopShell::gvariantString(text), gvariant);
    QCOMPARE(DesktopShell::scriptString(text), script);
}

void TestDesktop::processRunner()
{
    ProcessRunner runner(300);
    // Arguments reach the program as they are: no shell expands them.
    const CommandRunner::Result echoed
        = runner.run(QStringLiteral("echo"), { QStringLiteral("$(id) *;") });
    QVERIFY(echoed.ok);
    QCOMPARE(echoed.output, QByteArray("$(id) *;\n"));
    QVERIFY(!runner.run(QStringLiteral("false"), {}).ok);
    QVERIFY(!runner.run(QStringLiteral("no-such-program-tockel"), {}).ok);
    // A program that does not end in time is ended and counts as failed.
    QVERIFY(!runner.run(QStringLiteral("sleep"), { QStringLiteral("30") }).ok);
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
