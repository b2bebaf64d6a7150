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
#include "tests/support/LogCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

using namespace tockel;
using namespace tockel::test;

namespace {

// Sets or unsets environment variables for its life and puts the old values back.
class EnvScope
{
public:
    // Restores in reverse order, so a variable changed twice ends with the value it had before the
    // scope: set X=a, then X=b saves (X, old) then (X, a); a goes back first, then old.
    ~EnvScope()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            // A null saved value marks a variable that was not set when it was saved; save stores
            // QByteArray() for those.
            if (it->second.isNull())
                qunsetenv(it->first.constData());
            else
                qputenv(it->first.constData(), it->second);
        }
    }
    // The old value is saved before the change, so the destructor can put it back.
    void set(const char *name, const QString &value)
    {
        save(name);
        qputenv(name, value.toUtf8());
    }
    // Saved like set, so a variable unset here comes back with its old value.
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        // qEnvironmentVariableIsSet tells an unset variable apart from a set one, which decides
        // whether the destructor unsets or restores.
        m_saved.emplace_back(
            QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }
    // One pair per change, in order, duplicates kept, so reverse replay ends with the earliest
    // value.
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

// Records every command; answers from a table of outputs, or hands the command on to another
// runner (a command in neither fails). onRun, when set, runs first, as the tool's own effect.
class RecordingRunner : public CommandRunner
{
public:
    // Each entry is the program followed by its arguments, recorded before any answer is looked
    // up, so failing commands are recorded too.
    QList<QStringList> commands;
    // The key is the program and its arguments joined by single spaces.
    QHash<QString, QByteArray> outputs; // "program arg …" → standard output
    CommandRunner *forward = nullptr;
    // Called with the recorded command before the answer is chosen, so it can change files the way
    // the real tool would before the code reads them.
    std::function<void(const QStringList &)> onRun;

    Result run(const QString &program, const QStringList &arguments) override
    {
        // The record comes first, so a command answered by neither the table nor forward still
        // shows in commands.
        commands << (QStringList { program } + arguments);
        if (onRun)
            onRun(commands.last());
        // For run("gsettings", {"get", "s", "k"}) the key is "gsettings get s k".
        const QString key = (QStringList { program } + arguments).join(QLatin1Char(' '));
        if (outputs.contains(key))
            return { true, outputs.value(key) };
        if (forward)
            return forward->run(program, arguments);
        // A default Result counts as failure, so a command with no canned output and no forward
        // fails.
        return {};
    }
};

// True while the process exists and is not a zombie waiting to be reaped.
bool processAlive(int pid)
{
    // /proc/<pid>/stat reads as "pid (name) state …"; a missing file means the process is gone.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // lastIndexOf is used because the name in parentheses may itself hold a ')'; the state letter
    // sits two characters after the last one.
    const int close = text.lastIndexOf(')');
    // For "123 (sleep) Z 1 …" the ')' is at 10 and index 12 holds Z, so a zombie counts as not
    // alive.
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// A session of fixed facts; records what the root window was given.
struct FakeSession
{
    // The fixed facts the first probe hands back on every call.
    DesktopShell::Session session;
    QList<Monitor> monitors;
    // One entry per root-window paint: the common picture the painter was given.
    QList<QImage> painted;
    // Matched by index with painted: the sized pictures handed along with that paint.
    QList<x11::SizedPictures> paintedOwn;

    // The four probes in order: session facts, root-window painter, monitors, running desktop
    // programs; the painter records and reports success.
    LinuxDesktop::Probes probes()
    {
        return { [this] { return session; },
            [this](const QImage &picture, bool, const x11::SizedPictures &own) {
                painted << picture;
                paintedOwn << own;
                return true;
            },
            [this] { return monitors; },
            [this] {
                // The program list and its count are guarded because the desktop's queue reads
                // them while the test changes the list.
                std::lock_guard<std::mutex> lock(mutex);
                ++lookCount;
                return programs;
            } };
    }
    // How many times the programs were looked for.
    int looks()
    {
        // Read under the same lock the probe takes, so the count is never torn.
        std::lock_guard<std::mutex> lock(mutex);
        return lookCount;
    }
    // The desktop programs there now, as the watcher sees them; changed while the queue runs.
    void setPrograms(const QStringList &now)
    {
        // Replaced under the lock; the next look by the probe sees the new list.
        std::lock_guard<std::mutex> lock(mutex);
        programs = now;
    }

private:
    std::mutex mutex;
    QStringList programs;
    int lookCount = 0;
};

// The command that lists the session bus's names; a canned reply keyed by this text tells the code
// which desktop shells are running.
const QString ListNames = QStringLiteral(
    "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
    "org.freedesktop.DBus.ListNames");
// Split into the argument list RecordingRunner records, for comparing against commands.
const QStringList ListNamesCommand = ListNames.split(QLatin1Char(' '));

// A reply of ListNames naming the given bus names.
QByteArray busReply(const QStringList &names)
{
    // Mimics dbus-send's printed reply; the bus itself and the caller's own name are always
    // listed, so only the given names tell which shells run.
    QByteArray reply = "method return time=1 sender=org.freedesktop.DBus -> destination=:1.5\n"
                       "   array [\n      string \"org.freedesktop.DBus\"\n";
    for (const QString &name : names)
        reply += "      string \"" + name.toUtf8() + "\"\n";
    // For busReply({"org.gnome.Shell"}) the array holds three strings: the bus, the shell, then
    // the caller's name.
    return reply + "      string \":1.5\"\n   ]\n";
}

using Commands = QList<QStringList>;
using Outputs = QHash<QString, QByteArray>;

// A folder with a blank, so every command must carry the path as one argument.
const QString Picture = QStringLiteral("/home/ann/My Tockel/tmp.bmp");
// The same file as a URI; the blank is written %20.
const QString PictureUri = QStringLiteral("file:///home/ann/My%20Tockel/tmp.bmp");
// The other spelling of the same file, given when a store holds the plain one.
const QString Dotted = QStringLiteral("/home/ann/My Tockel/./tmp.bmp");
// The dotted spelling as a URI, what the URI-keyed stores are given when they hold the plain one.
const QString DottedUri = QStringLiteral("file:///home/ann/My%20Tockel/./tmp.bmp");

// Builds a gsettings command for the expected lists.
QStringList gsettings(const QStringList &args)
{
    return QStringList { QStringLiteral("gsettings") } + args;
}

// xfconf-query on the xfce4-desktop channel: -n makes the property if missing, -t its type, -s the
// value.
QStringList xfconf(const QString &property, const QString &type, const QString &value)
{
    return { QStringLiteral("xfconf-query"), QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
        QStringLiteral("-p"), property, QStringLiteral("-n"), QStringLiteral("-t"), type,
        QStringLiteral("-s"), value };
}

} // namespace

// Tests of the desktop setters against fakes, plus process-runner tests that start real commands.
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
    void valuesWriteFailure_data();
    void valuesWriteFailure();
    void changeWithoutDisplayDoesNothing();
    void screenSizeIsPrimaryScreenInDevicePixels();
    void activeDesktopByEnvironment_data();
    void activeDesktopByEnvironment();
    void shellCommands_data();
    void shellCommands();
    void swayGetsPlainPath();
    void eachMonitorGetsItsPicture_data();
    void eachMonitorGetsItsPicture();
    void rootShowsEachMonitorItsPicture();
    void plasmaScaledScreensGetScaledNames_data();
    void plasmaScaledScreensGetScaledNames();
    void gnomeKeysForReal();
    void literals_data();
    void literals();
    void processRunner();
    void processRunnerEndsTheWholeGroup_data();
    void processRunnerEndsTheWholeGroup();
    void processRunnerCancel();
    void deadlineRunner();
    void pcmanfmQtReloadsAndSavesCentre_data();
    void pcmanfmQtReloadsAndSavesCentre();
    void pcmanfmQtSettingsWithoutItsDesktop_data();
    void pcmanfmQtSettingsWithoutItsDesktop();
    void pcmanfmQtModeBackAfterItEnds();
    void lateDesktopProgramGetsThePicture_data();
    void lateDesktopProgramGetsThePicture();
    void hungSetterNeverStallsTheLoop();
};

// The registry setter writes three values in this order and only then asks for the change; the
// fake records each call as text.
void TestDesktop::registrySetterWritesInOrderThenNotifies()
{
    FakeSeams seams;
    // Arguments: the picture path, the tile value, then the style value.
    TCalendar().SetWallpaperByRegistry(
        QStringLiteral("/app/tmp.bmp"), QStringLiteral("0"), QStringLiteral("2"));
    QCOMPARE(seams.desktop.calls,
        (QStringList { QStringLiteral("write(TileWallPaper=0)"),
            QStringLiteral("write(WallPaper=/app/tmp.bmp)"),
            QStringLiteral("write(WallPaperStyle=2)"), QStringLiteral("change()") }));
}

// Only the exact lowercase word false is skipped; a different case or a trailing blank is taken as
// a path.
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
    // Both setters are called: an applied path gives three writes and a change from the first, one
    // shell call from the second, five in all.
    TCalendar().SetWallpaperByRegistry(path, QStringLiteral("0"), QStringLiteral("0"));
    TCalendar().SetWallpaperByActiveDesktop(path);
    QCOMPARE(seams.desktop.calls.size(), applied ? 5 : 0);
}

// A failing first write throws at once, so nothing after it runs.
void TestDesktop::registrySetterWriteFailureEscapes()
{
    FakeSeams seams;
    seams.desktop.failWrites = true;
    try {
        TCalendar().SetWallpaperByRegistry(
            QStringLiteral("/app/tmp.bmp"), QStringLiteral("0"), QStringLiteral("0"));
        QFAIL("no error");
    } catch (const Error &e) {
        // The message names the first value written.
        QCOMPARE(e.message(), QStringLiteral("Failed to set data for 'TileWallPaper'"));
    }
    // The failing write is not recorded and nothing after it runs, so the list stays empty.
    QVERIFY(seams.desktop.calls.isEmpty());
}

void TestDesktop::activeDesktopSetter()
{
    FakeSeams seams;
    TCalendar().SetWallpaperByActiveDesktop(QStringLiteral("/app/tmp.bmp"));
    QCOMPARE(seams.desktop.calls, QStringList { QStringLiteral("shell(/app/tmp.bmp)") });
}

// A real LinuxDesktop whose values file lies in a folder not yet made; the write must create it.
void TestDesktop::valuesFileFormat()
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Tockel/desktop.ini");
    RecordingRunner runner;
    // desktop is declared before fakes and so is destroyed after it; seams().desktop never points
    // at a destroyed object while fakes lives.
    LinuxDesktop desktop(file, runner);
    FakeSeams fakes;
    seams().desktop = &desktop;
    TCalendar().SetWallpaperByRegistry(
        QStringLiteral("/app/a\\b\nc.bmp"), QStringLiteral("0"), QStringLiteral("0"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // One section header, then "key = value" lines with LF endings; a backslash is stored as two
    // and a line feed as backslash-n.
    QCOMPARE(in.readAll(),
        QByteArray("[Control Panel\\Desktop]\n"
                   "TileWallPaper = 0\n"
                   "WallPaper = /app/a\\\\b\\nc.bmp\n"
                   "WallPaperStyle = 0\n"));
    // read undoes the escaping, giving back the path with its real backslash and line feed.
    QCOMPARE(
        desktop.values().read(QStringLiteral("WallPaper")), QStringLiteral("/app/a\\b\nc.bmp"));
    // Writing the values file runs no command.
    QVERIFY(runner.commands.isEmpty());
}

// An existing file with CRLF endings, a comment, other sections and a lower-case section name and
// key.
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
    // Works on the file directly, with no desktop around it.
    DesktopValues values(file);
    values.write(QStringLiteral("WallPaper"), QStringLiteral("/new.bmp"));
    values.write(QStringLiteral("TileWallPaper"), QStringLiteral("1"));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // The matching section is found whatever the case; the existing key keeps its spelling with
    // the new value, the new key goes after the section's last key, and other lines survive with
    // LF endings.
    QCOMPARE(in.readAll(),
        QByteArray("; kept\n\n\n[Other]\nWallPaper = other\n\n\n[control panel\\desktop]\n"
                   "wallpaper = /new.bmp\nColors = 1\nTileWallPaper = 1\n\n\n[Last]\nx = y\n"));
    // Keys are matched without regard to case; a key not in the file reads as an empty string.
    QCOMPARE(values.read(QStringLiteral("wallpaper")), QStringLiteral("/new.bmp"));
    QCOMPARE(values.read(QStringLiteral("WallPaperStyle")), QString());
}

// Follows the XDG base-directory rule: a relative XDG_CONFIG_HOME is ignored like an unset one,
// falling back to ~/.config.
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

void TestDesktop::valuesWriteFailure_data()
{
    QTest::addColumn<QString>("blocker"); // a file made first, below the temporary folder
    QTest::addColumn<QString>("folder"); // a folder made first
    QTest::addColumn<QString>("file"); // the values file
    QTest::addColumn<QString>("reason"); // what the error says after the file's name
    // A file where a folder should be: no user, root included, can write below it.
    QTest::addRow("a file where the folder should be") << "Tockel"
                                                       << ""
                                                       << "Tockel/desktop.ini"
                                                       << "Tockel is not a folder";
    // The blocker is found several levels up: the error names the first part of the path that is a
    // file.
    QTest::addRow("a file further up") << "x"
                                       << ""
                                       << "x/y/z/desktop.ini"
                                       << "x is not a folder";
    // An existing file that is a folder cannot be replaced either.
    QTest::addRow("a folder where the file should be") << ""
                                                       << "d/desktop.ini"
                                                       << "d/desktop.ini"
                                                       << "";
}

// The error names the value, the file and why it could not be written.
void TestDesktop::valuesWriteFailure()
{
    QFETCH(QString, blocker);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Opening for writing creates the empty file that stands where a folder is needed.
    if (!blocker.isEmpty()) {
        QFile f(dir.filePath(blocker));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // mkpath makes a folder under the values file's own name, so the file cannot be written.
    if (!folder.isEmpty())
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
    RecordingRunner runner;
    LinuxDesktop desktop(dir.filePath(file), runner);
    try {
        desktop.writeDesktopValue(QStringLiteral("TileWallPaper"), QStringLiteral("0"));
        QFAIL("the write went through");
    } catch (const Error &e) {
        const QString start = QStringLiteral("Failed to set data for 'TileWallPaper' in %1: ")
                                  .arg(dir.filePath(file));
        QVERIFY2(e.message().startsWith(start), qPrintable(e.message()));
        const QString why = e.message().mid(start.size());
        // With blocker Tockel the reason must be "<temp>/Tockel is not a folder"; with an empty
        // reason any non-empty text is accepted.
        QVERIFY2(reason.isEmpty() ? !why.isEmpty() : why == dir.filePath(reason), qPrintable(why));
    }
}

// Without an X display the change notice has nothing to reach and runs no command.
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
    // Here and below, true means the desktop's queued changes all finished within the given
    // milliseconds.
    QVERIFY(desktop.waitForChanges(10000));
    QVERIFY(runner.commands.isEmpty());
}

// The size is the primary screen's geometry scaled by its device pixel ratio: a 1280x800 screen at
// ratio 2 gives 2560x1600.
void TestDesktop::screenSizeIsPrimaryScreenInDevicePixels()
{
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner);
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(desktop.screenSize(),
        (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize());
    // A zero size would give the setters nothing to fit pictures to.
    QVERIFY(!desktop.screenSize().isEmpty());
}

// Known desktop names, matched as whole parts of a colon-separated list, turn the active desktop
// on; so does any Wayland session or display.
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
    // A desktop name outside the known ones, with no Wayland, leaves it off.
    QTest::addRow("i3") << "i3"
                        << "x11"
                        << "" << false;
    QTest::addRow("nothing") << ""
                             << ""
                             << "" << false;
    // A name that only starts with GNOME does not match.
    QTest::addRow("GNOMEX is no GNOME") << "GNOMEX"
                                        << "x11"
                                        << "" << false;
    // The session type alone is enough under Wayland.
    QTest::addRow("wayland session") << ""
                                     << "wayland"
                                     << "" << true;
    // A Wayland display alone is enough even when the session type is not wayland.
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
    // DISPLAY is unset, so the answer rests on the environment alone.
    QCOMPARE(desktop.isActiveDesktopOn(), active);
}

// Columns: the named desktop, the class pair of the desktop window found, output names, workspace
// count, canned outputs, the exact commands expected, and whether the root window is painted.
void TestDesktop::shellCommands_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QStringList>("monitors");
    QTest::addColumn<int>("workspaces");
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<Commands>("expected");
    QTest::addColumn<bool>("rootPainted");

    // No desktop window, or no outputs.
    const QStringList none;
    // Each pair is a window's class strings, the shape the session probe reports.
    const QStringList xfdesktop { QStringLiteral("xfdesktop"), QStringLiteral("Xfdesktop") };
    const QStringList caja { QStringLiteral("desktop_window"), QStringLiteral("Caja") };

    // The keys list-keys prints for the GNOME background schema.
    const QStringList allKeys { QStringLiteral("color-shading-type"),
        QStringLiteral("picture-options"), QStringLiteral("picture-uri"),
        QStringLiteral("picture-uri-dark") };
    const QString gnome = QStringLiteral("org.gnome.desktop.background");
    const QString gnomeList = QStringLiteral("gsettings list-keys ") + gnome;
    // GVariant string literals: the URI in single quotes, as gsettings set takes and gsettings get
    // prints.
    const QString quotedUri = QLatin1Char('\'') + PictureUri + QLatin1Char('\'');
    const QString quotedDottedUri = QLatin1Char('\'') + DottedUri + QLatin1Char('\'');
    // The reply naming the GNOME shell on the bus, which marks it as running.
    const QByteArray shellOnBus = busReply({ QStringLiteral("org.gnome.Shell") });
    // get builds the command list; getKey builds the same command as a key for the canned outputs.
    auto get = [](const QString &schema, const char *key) {
        return gsettings({ QStringLiteral("get"), schema, QLatin1String(key) });
    };
    auto getKey = [](const QString &schema, const char *key) -> QString {
        return QStringLiteral("gsettings get ") + schema + QLatin1Char(' ') + QLatin1String(key);
    };
    // set builds a gsettings set command with the value given.
    auto set = [](const QString &schema, const char *key, const QString &value) {
        return gsettings({ QStringLiteral("set"), schema, QLatin1String(key), value });
    };
    // The centred mode as a GVariant literal.
    const QString centred = QStringLiteral("'centered'");
    // The keys hold another picture: the mode is made centred, the path goes in dotted.
    const Commands gnomeCommands { ListNamesCommand,
        gsettings({ QStringLiteral("list-keys"), gnome }), get(gnome, "picture-options"),
        set(gnome, "picture-options", centred), get(gnome, "picture-uri"),
        set(gnome, "picture-uri", quotedDottedUri), get(gnome, "picture-uri-dark"),
        set(gnome, "picture-uri-dark", quotedDottedUri) };
    // ubuntu:GNOME counts as GNOME; no get has a canned answer, so each fails and every key is
    // set.
    QTest::addRow("GNOME") << "ubuntu:GNOME" << none << none << 0
                           << Outputs { { ListNames, shellOnBus },
                                  { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() + '\n' } }
                           << gnomeCommands << false;
    // The keys hold this picture dotted and the mode centred: the plain path, nothing else.
    QTest::addRow("GNOME showing the dotted spelling")
        << "GNOME" << none << none << 0
        << Outputs { { ListNames, shellOnBus },
               { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() },
               { getKey(gnome, "picture-options"), "'centered'\n" },
               { getKey(gnome, "picture-uri"), quotedDottedUri.toUtf8() + '\n' },
               { getKey(gnome, "picture-uri-dark"), quotedDottedUri.toUtf8() + '\n' } }
        << Commands { ListNamesCommand, gsettings({ QStringLiteral("list-keys"), gnome }),
               get(gnome, "picture-options"), get(gnome, "picture-uri"),
               set(gnome, "picture-uri", quotedUri), get(gnome, "picture-uri-dark"),
               set(gnome, "picture-uri-dark", quotedUri) }
        << false;
    // Keys holding the plain spelling get the dotted one, so the store always sees a changed
    // value; the mode get fails, so it is set too.
    QTest::addRow("GNOME showing the plain spelling")
        << "GNOME" << none << none << 0
        << Outputs { { ListNames, shellOnBus },
               { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() },
               { getKey(gnome, "picture-uri"), quotedUri.toUtf8() + '\n' } }
        << gnomeCommands << false;
    // Budgie names GNOME in its list and uses the same keys.
    QTest::addRow("Budgie") << "Budgie:GNOME" << none << none << 0
                            << Outputs { { ListNames, shellOnBus },
                                   { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() } }
                            << gnomeCommands << false;
    // The Flashback name on the bus counts as a running GNOME shell, like the shell's own name.
    QTest::addRow("GNOME Flashback")
        << "GNOME-Flashback:GNOME" << none << none << 0
        << Outputs { { ListNames, busReply({ QStringLiteral("org.gnome.Flashback") }) },
               { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() } }
        << gnomeCommands << false;
    // With no dark key listed, the last get and set are left out, keeping the first six commands.
    QTest::addRow("GNOME without dark key")
        << "GNOME" << none << none << 0
        << Outputs { { ListNames, shellOnBus }, { gnomeList, "picture-options\npicture-uri\n" } }
        << gnomeCommands.mid(0, 6) << false;
    // Without an answer to list-keys the schema counts as absent: nothing is read or set.
    QTest::addRow("GNOME schema missing")
        << "GNOME" << none << none << 0 << Outputs { { ListNames, shellOnBus } }
        << gnomeCommands.mid(0, 2) << false;
    // Not running yet: the setting is written all the same, for the shell to find at its start.
    QTest::addRow("GNOME shell not running")
        << "GNOME" << none << none << 0
        << Outputs { { ListNames, busReply({}) },
               { gnomeList, allKeys.join(QLatin1Char('\n')).toUtf8() } }
        << gnomeCommands << true;
    // No bus answer means no shell seen: the keys are still tried, and the root window shows the
    // picture.
    QTest::addRow("GNOME without a session bus")
        << "GNOME" << none << none << 0 << Outputs {} << gnomeCommands.mid(0, 2) << true;

    // Cinnamon's schema lists no dark key, so only the mode and picture-uri are read and set.
    const QString cinnamon = QStringLiteral("org.cinnamon.desktop.background");
    QTest::addRow("Cinnamon")
        << "X-Cinnamon" << none << none << 0
        << Outputs { { ListNames, busReply({ QStringLiteral("org.Cinnamon") }) },
               { QStringLiteral("gsettings list-keys ") + cinnamon,
                   "picture-options\npicture-uri\n" } }
        << Commands { ListNamesCommand, gsettings({ QStringLiteral("list-keys"), cinnamon }),
               get(cinnamon, "picture-options"), set(cinnamon, "picture-options", centred),
               get(cinnamon, "picture-uri"), set(cinnamon, "picture-uri", quotedDottedUri) }
        << false;

    // MATE keeps a plain path in picture-filename, not a URI, and is chosen without a bus check.
    const QString mate = QStringLiteral("org.mate.background");
    const Outputs mateKeys { { QStringLiteral("gsettings list-keys ") + mate,
        "picture-filename\npicture-options\n" } };
    // Like GNOME: each key is read, then set only if it does not hold the wanted value.
    const Commands mateCommands { gsettings({ QStringLiteral("list-keys"), mate }),
        get(mate, "picture-options"), set(mate, "picture-options", centred),
        get(mate, "picture-filename"),
        set(mate, "picture-filename", QLatin1Char('\'') + Dotted + QLatin1Char('\'')) };
    // Caja's desktop window marks MATE's drawing program as running.
    QTest::addRow("MATE") << "MATE" << caja << none << 0 << mateKeys << mateCommands << false;
    QTest::addRow("MATE showing the dotted spelling")
        << "MATE" << caja << none << 0
        << Outputs { { QStringLiteral("gsettings list-keys ") + mate,
                         "picture-filename\npicture-options\n" },
               { getKey(mate, "picture-options"), "'centered'\n" },
               { getKey(mate, "picture-filename"), QByteArray("'") + Dotted.toUtf8() + "'\n" } }
        << Commands { gsettings({ QStringLiteral("list-keys"), mate }),
               get(mate, "picture-options"), get(mate, "picture-filename"),
               set(mate, "picture-filename", QLatin1Char('\'') + Picture + QLatin1Char('\'')) }
        << false;
    // The same commands, but with no caja window the root window is painted as well.
    QTest::addRow("MATE without caja's desktop")
        << "MATE" << none << none << 0 << mateKeys << mateCommands << true;
    // With no desktop named, caja's window alone selects MATE's keys.
    QTest::addRow("no desktop named, caja's window")
        << "" << caja << none << 0 << mateKeys << mateCommands << false;

    // Lists every property of the channel with its value, read before any is set.
    const QStringList xfceList { QStringLiteral("xfconf-query"), QStringLiteral("-c"),
        QStringLiteral("xfce4-desktop"), QStringLiteral("-l"), QStringLiteral("-v") };
    // Per property: the style made centred when it is not, then the spelling not held.
    struct XfceImage
    {
        // The property path up to the workspace, such as m0.
        QString prefix;
        // Whether image-style is expected to be set to 1 before last-image.
        bool styleSet;
        // The spelling last-image is expected to be given.
        QString value;
    };
    // The expected list: the listing first, then per image an optional style set and its
    // last-image set.
    auto xfceSet = [&](const QList<XfceImage> &images) {
        Commands out { xfceList };
        for (const XfceImage &image : images) {
            if (image.styleSet)
                out << xfconf(image.prefix + QStringLiteral("/image-style"), QStringLiteral("int"),
                    QStringLiteral("1"));
            out << xfconf(image.prefix + QStringLiteral("/last-image"), QStringLiteral("string"),
                image.value);
        }
        return out;
    };
    // For places the listing did not show: the style is set and the dotted spelling given.
    auto fresh = [&](const QStringList &prefixes) {
        QList<XfceImage> images;
        for (const QString &prefix : prefixes)
            images.append({ prefix, true, Dotted });
        return xfceSet(images);
    };
    const QString m0 = QStringLiteral("/backdrop/screen0/monitorVGA-1/workspace0");
    const QString m1 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1");
    // m0 is centred and holds the dotted spelling; m1 stretches another picture.
    const Outputs xfceListed { { xfceList.join(QLatin1Char(' ')),
        (m0 + QStringLiteral("/color-style       0\n") + m0
            + QStringLiteral("/image-style       1\n") + m0 + QStringLiteral("/last-image        ")
            + Dotted + QLatin1Char('\n') + m1 + QStringLiteral("/image-style       5\n") + m1
            + QStringLiteral("/last-image        /usr/share/backgrounds/xfce/blue.png\n")
            + QStringLiteral("/desktop-icons/style  2\n"))
            .toUtf8() } };
    // m0 is centred and holds dotted, so only last-image changes, to the plain path; m1 has style
    // 5 and another picture, so both are set.
    const Commands xfceListedSet = xfceSet({ { m0, false, Picture }, { m1, true, Dotted } });
    // xfdesktop's window selects XFCE's channel.
    QTest::addRow("XFCE") << "XFCE" << xfdesktop << none << 0 << xfceListed << xfceListedSet
                          << false;
    // Listed places are set as before, then each output and workspace pair not listed is made:
    // VGA-1 workspace 1 and both DP-2 workspaces; mid(1) drops the second listing command.
    QTest::addRow("XFCE, outputs and workspaces it has not shown")
        << "XFCE" << xfdesktop << QStringList { QStringLiteral("VGA-1"), QStringLiteral("DP-2") }
        << 2 << xfceListed
        << (xfceListedSet
               + fresh({ QStringLiteral("/backdrop/screen0/monitorVGA-1/workspace1"),
                           QStringLiteral("/backdrop/screen0/monitorDP-2/workspace0"),
                           QStringLiteral("/backdrop/screen0/monitorDP-2/workspace1") })
                     .mid(1))
        << false;
    // Only an unrelated property is listed, so the one output and workspace get a fresh place
    // named after the output.
    QTest::addRow("XFCE on a new profile under Xvfb")
        << "XFCE" << xfdesktop << QStringList { QStringLiteral("screen") } << 1
        << Outputs { { xfceList.join(QLatin1Char(' ')), "/desktop-icons/style  2\n" } }
        << fresh({ QStringLiteral("/backdrop/screen0/monitorscreen/workspace0") }) << false;
    // With no outputs known, the place falls back to monitor0, workspace 0.
    QTest::addRow("XFCE without outputs or pictures")
        << "XFCE" << xfdesktop << none << 0
        << Outputs { { xfceList.join(QLatin1Char(' ')), "/desktop-icons/style  2\n" } }
        << fresh({ QStringLiteral("/backdrop/screen0/monitor0/workspace0") }) << false;
    // A channel never written fails to list: its properties are made.
    QTest::addRow("XFCE channel empty")
        << "XFCE" << xfdesktop << QStringList { QStringLiteral("screen") } << 1 << Outputs {}
        << fresh({ QStringLiteral("/backdrop/screen0/monitorscreen/workspace0") }) << false;
    // xfdesktop not up yet (a login where Tockel starts first): xfconf gets the setting, the root
    // window the picture.
    QTest::addRow("XFCE without xfdesktop")
        << "XFCE" << none << QStringList { QStringLiteral("screen") } << 1
        << Outputs { { ListNames, busReply({}) } }
        << (Commands { ListNamesCommand }
               + fresh({ QStringLiteral("/backdrop/screen0/monitorscreen/workspace0") }))
        << true;
    // xfdesktop's bus name alone counts as running: the channel is set and the root window left
    // alone.
    QTest::addRow("XFCE, xfdesktop on the bus only")
        << "XFCE" << none << none << 0
        << Outputs { { ListNames, busReply({ QStringLiteral("org.xfce.xfdesktop") }) } }
        << (Commands { ListNamesCommand }
               + fresh({ QStringLiteral("/backdrop/screen0/monitor0/workspace0") }))
        << false;
    // The xfdesktop window decides over an i3 name.
    QTest::addRow("i3 with xfdesktop's window")
        << "i3" << xfdesktop << none << 0 << xfceListed << xfceListedSet << false;
    // An LXDE name with xfdesktop drawing gets XFCE's commands, not pcmanfm's.
    QTest::addRow("LXDE named, xfdesktop drawing")
        << "LXDE" << xfdesktop << none << 0 << xfceListed << xfceListedSet << false;

    // The script makes every Plasma desktop use the image plugin and writes the spelling its
    // config does not hold: the plain one if it holds dotted, otherwise dotted.
    const QString script
        = QStringLiteral(
              "var all = desktops();\n"
              "for (var i = 0; i < all.length; i++) {\n"
              "    var d = all[i];\n"
              "    d.wallpaperPlugin = \"org.kde.image\";\n"
              "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
              "    d.writeConfig(\"FillMode\", 6);\n"
              "    d.writeConfig(\"Image\", d.readConfig(\"Image\") == \"")
        + DottedUri + QStringLiteral("\" ? \"") + PictureUri + QStringLiteral("\" : \"") + DottedUri
        + QStringLiteral("\");\n}\n");
    // One evaluateScript call over dbus-send, the whole script passed as a single string:
    // argument.
    QTest::addRow("KDE") << "KDE" << none << none << 0
                         << Outputs { { ListNames,
                                busReply({ QStringLiteral("org.kde.plasmashell") }) } }
                         << Commands { ListNamesCommand,
                                { QStringLiteral("dbus-send"), QStringLiteral("--session"),
                                    QStringLiteral("--dest=org.kde.plasmashell"),
                                    QStringLiteral("--type=method_call"),
                                    QStringLiteral("/PlasmaShell"),
                                    QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
                                    QStringLiteral("string:") + script } }
                         << false;
    // Without plasmashell on the bus nothing else is sent and the root window shows the picture.
    QTest::addRow("KDE without plasmashell")
        << "KDE" << none << none << 0 << Outputs { { ListNames, busReply({}) } }
        << Commands { ListNamesCommand } << true;

    // pcmanfm is given the plain path with the centre mode.
    const QStringList pcmanfmCommand { QStringLiteral("pcmanfm"),
        QStringLiteral("--set-wallpaper=") + Picture, QStringLiteral("--wallpaper-mode=center") };
    // pcmanfm's window selects it; no bus query is made.
    QTest::addRow("LXDE") << "LXDE"
                          << QStringList { QStringLiteral("pcmanfm"), QStringLiteral("Pcmanfm") }
                          << none << 0 << Outputs {} << Commands { pcmanfmCommand } << false;
    // With no pcmanfm window no command runs; only the root window is painted.
    QTest::addRow("LXDE without pcmanfm's desktop")
        << "LXDE" << none << none << 0 << Outputs {} << Commands {} << true;
    // pcmanfm-qt gets the same arguments as pcmanfm.
    QTest::addRow("LXQt") << "LXQt"
                          << QStringList { QStringLiteral("pcmanfm-qt"),
                                 QStringLiteral("pcmanfm-qt") }
                          << none << 0 << Outputs {}
                          << Commands { { QStringLiteral("pcmanfm-qt"),
                                 QStringLiteral("--set-wallpaper=") + Picture,
                                 QStringLiteral("--wallpaper-mode=center") } }
                          << false;
    // No pcmanfm-qt window: no command, root painted.
    QTest::addRow("LXQt without pcmanfm-qt's desktop")
        << "LXQt" << none << none << 0 << Outputs {} << Commands {} << true;
    // i3 with no known desktop window: only the root window.
    QTest::addRow("unknown desktop")
        << "i3" << none << none << 0 << Outputs {} << Commands {} << true;
    QTest::addRow("nothing named") << "" << none << none << 0 << Outputs {} << Commands {} << true;
    // A window of an unknown class is ignored like no window.
    QTest::addRow("an unknown desktop window") << "" << QStringList { QStringLiteral("somedesk") }
                                               << none << 0 << Outputs {} << Commands {} << true;
}

void TestDesktop::shellCommands()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QStringList, windows);
    QFETCH(QStringList, monitors);
    QFETCH(int, workspaces);
    QFETCH(Outputs, outputs);
    QFETCH(Commands, expected);
    QFETCH(bool, rootPainted);
    QTemporaryDir dir;
    // Every probe answer comes from this fake, so the test runs alike on any machine.
    FakeSession fake;
    fake.session.currentDesktop = currentDesktop;
    fake.session.desktopWindowClasses = windows;
    fake.session.outputs = monitors;
    fake.session.workspaces = workspaces;
    // configHome points at the temporary folder, so settings files the setters write stay inside
    // it.
    fake.session.configHome = dir.path();
    RecordingRunner runner;
    runner.outputs = outputs;
    // A real 40x30 red bitmap for the second call; the first names a file that does not exist, so
    // only the second paint is checked for content.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = dir.path() + QStringLiteral("/tmp.bmp");
    QVERIFY(picture.save(file, "BMP"));
    {
        // The inner block ends the desktop before the checks after it, so all of its work is over.
        LinuxDesktop desktop(QString(), runner, fake.probes());
        desktop.setShellWallpaper(Picture);
        QVERIFY(desktop.waitForChanges(10000));
        QCOMPARE(runner.commands, expected);
        QCOMPARE(fake.painted.size(), rootPainted ? 1 : 0);
        // Where no desktop program draws the background, the root window shows the picture.
        runner.commands.clear();
        fake.painted.clear();
        // A second call with the real file in the temporary folder.
        desktop.setShellWallpaper(file);
        QVERIFY(desktop.waitForChanges(10000));
    }
    if (rootPainted) {
        // Exactly one paint, of the whole 40x30 picture, sampled at its centre for red.
        QCOMPARE(fake.painted.size(), 1);
        QCOMPARE(fake.painted[0].size(), QSize(40, 30));
        QCOMPARE(fake.painted[0].pixel(20, 15), qRgb(255, 0, 0));
        // The same commands, naming the file in its folder.
        const QString folder = QFileInfo(Picture).path();
        // The URI form carries the folder percent-encoded, a blank as %20, so it must be replaced
        // as its own text.
        const QString folderUri = QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded());
        const QString dirUri = QString::fromUtf8(QUrl::fromLocalFile(dir.path()).toEncoded());
        Commands moved;
        // command is copied per loop, so the expected list itself stays unchanged.
        for (QStringList command : expected) {
            for (QString &arg : command)
                arg.replace(folderUri, dirUri).replace(folder, dir.path());
            moved << command;
        }
        QCOMPARE(runner.commands, moved);
    } else {
        QVERIFY(fake.painted.isEmpty());
    }
}

// What each place of the desktop was given, as "place=file": xfconf's last-image properties, sway's
// outputs, the gsettings picture keys, Plasma's screen table and its picture for the others.
QStringList picturesGivenAsSpelled(const Commands &commands)
{
    // Lists what each place of the desktop was given, as "place=file", in the order the commands
    // gave them.
    QStringList given;
    for (const QStringList &c : commands) {
        const QString program = c.value(0);
        // An xfconf set has ten arguments: the property at index 4, the value at index 9.
        if (program == QStringLiteral("xfconf-query") && c.size() == 10
            && c[4].endsWith(QStringLiteral("/last-image")) && !c[9].isEmpty()) {
            // A property set twice appears once, at its last position.
            given.removeAll(c[4] + QLatin1Char('=') + c[9]);
            given << c[4] + QLatin1Char('=') + c[9];
        } else if (program == QStringLiteral("swaymsg") && c.value(3) == QStringLiteral("bg")) {
            given << c[2] + QLatin1Char('=') + c[4];
        } else if (program == QStringLiteral("gsettings") && c.value(1) == QStringLiteral("set")
            && c[3].startsWith(QStringLiteral("picture-"))
            && c[3] != QStringLiteral("picture-options")) {
            // gsettings set <schema> <key> <value>: picture keys only, the mode key skipped.
            given << c[3] + QLatin1Char('=') + c[4];
        } else if (program == QStringLiteral("dbus-send") && c.last().startsWith("string:")) {
            const QString script = c.last();
            // The Plasma script's own map, captured whole from "var own = {…};".
            const QRegularExpressionMatch own
                = QRegularExpression(QStringLiteral("var own = (\\{[^\\n]*\\});")).match(script);
            // The picture for screens not in the map, taken from the text after "||".
            const QRegularExpressionMatch other
                = QRegularExpression(QStringLiteral("\\|\\| \"([^\"]*)\";")).match(script);
            given << QStringLiteral("own=") + own.captured(1)
                  << QStringLiteral("others=") + other.captured(1);
        }
    }
    return given;
}

// The pictures the commands give, each file in its plain spelling (a desktop may be given a
// path with "/./" before the name, the same file).
QStringList picturesGiven(const Commands &commands)
{
    // The same list with "/./" folded to "/", so both spellings compare equal.
    QStringList given = picturesGivenAsSpelled(commands);
    for (QString &picture : given)
        picture.replace(QStringLiteral("/./"), QStringLiteral("/"));
    return given;
}

void TestDesktop::eachMonitorGetsItsPicture_data()
{
    // Columns: desktop name, window classes, monitors, canned outputs, and the expected
    // "place=file" list.
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QList<Monitor>>("monitors");
    QTest::addColumn<Outputs>("outputs");
    QTest::addColumn<QStringList>("expected"); // "%1" is the folder of the bitmaps

    // Each monitor has a name, a size in pixels and a geometry on the desktop.
    const Monitor wide { QStringLiteral("HDMI-1"), QSize(1920, 1080), QRect(0, 0, 1920, 1080) };
    const Monitor square { QStringLiteral("DP-1"), QSize(1280, 1280), QRect(1920, 0, 1280, 1280) };
    const QList<Monitor> two { wide, square };
    const QStringList xfdesktop { QStringLiteral("xfdesktop"), QStringLiteral("Xfdesktop") };
    // The listing shows only monitor0, so that place keeps getting the common picture beside the
    // named monitors.
    const Outputs xfceListed { { QStringLiteral("xfconf-query -c xfce4-desktop -l -v"),
        "/backdrop/screen0/monitor0/workspace0/last-image  /usr/share/a.png\n" } };
    // The start of every xfconf place of this test.
    const QString prefix = QStringLiteral("/backdrop/screen0/monitor");

    // With two sizes, each named monitor gets the bitmap named after its size, tmp-WxH.bmp, beside
    // the common one.
    QTest::addRow("XFCE, two sizes")
        << "XFCE" << xfdesktop << two << xfceListed
        << QStringList { prefix + QStringLiteral("0/workspace0/last-image=%1/tmp.bmp"),
               prefix + QStringLiteral("HDMI-1/workspace0/last-image=%1/tmp-1920x1080.bmp"),
               prefix + QStringLiteral("DP-1/workspace0/last-image=%1/tmp-1280x1280.bmp") };
    // With a single monitor the common picture serves; no sized bitmap is used.
    QTest::addRow("XFCE, one monitor")
        << "XFCE" << xfdesktop << QList<Monitor> { wide } << xfceListed
        << QStringList { prefix + QStringLiteral("0/workspace0/last-image=%1/tmp.bmp"),
               prefix + QStringLiteral("HDMI-1/workspace0/last-image=%1/tmp.bmp") };
    // sway first sets "*" to the common picture, then each output its own.
    QTest::addRow("sway, two sizes") << "sway" << QStringList() << two << Outputs {}
                                     << QStringList { QStringLiteral("*=%1/tmp.bmp"),
                                            QStringLiteral("HDMI-1=%1/tmp-1920x1080.bmp"),
                                            QStringLiteral("DP-1=%1/tmp-1280x1280.bmp") };
    // The bitmaps of other sizes lying in the folder are not used when the monitors agree.
    QTest::addRow("sway, one monitor")
        << "sway" << QStringList() << QList<Monitor> { wide } << Outputs {}
        << QStringList { QStringLiteral("*=%1/tmp.bmp") };
    // Two monitors of one size need no sized bitmaps: only "*" is set.
    QTest::addRow("sway, two of one size")
        << "sway" << QStringList()
        << QList<Monitor> { wide,
               { QStringLiteral("DP-1"), QSize(1920, 1080), QRect(1920, 0, 1920, 1080) } }
        << Outputs {} << QStringList { QStringLiteral("*=%1/tmp.bmp") };
    // Plasma's map is keyed by each screen's top-left corner "x,y", with file URIs; other screens
    // get the common one.
    QTest::addRow("Plasma, two sizes")
        << "KDE" << QStringList() << two
        << Outputs { { ListNames, busReply({ QStringLiteral("org.kde.plasmashell") }) } }
        << QStringList { QStringLiteral("own={\"0,0\": \"file://%1/tmp-1920x1080.bmp\", "
                                        "\"1920,0\": \"file://%1/tmp-1280x1280.bmp\"}"),
               QStringLiteral("others=file://%1/tmp.bmp") };
    // One picture for all monitors: the common bitmap, fitted to the smallest.
    QTest::addRow("GNOME, two sizes")
        << "GNOME" << QStringList() << two
        << Outputs { { ListNames, busReply({ QStringLiteral("org.gnome.Shell") }) },
               { QStringLiteral("gsettings list-keys org.gnome.desktop.background"),
                   "picture-options\npicture-uri\n" } }
        << QStringList { QStringLiteral("picture-uri='file://%1/tmp.bmp'") };
    // MATE keeps one picture for all monitors, like GNOME.
    QTest::addRow("MATE, two sizes")
        << "MATE" << QStringList { QStringLiteral("desktop_window"), QStringLiteral("Caja") } << two
        << Outputs { { QStringLiteral("gsettings list-keys org.mate.background"),
               "picture-options\npicture-filename\n" } }
        << QStringList { QStringLiteral("picture-filename='%1/tmp.bmp'") };
}

void TestDesktop::eachMonitorGetsItsPicture()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QStringList, windows);
    QFETCH(QList<Monitor>, monitors);
    QFETCH(Outputs, outputs);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    // Three bitmaps whose names match the common picture and the two monitor sizes; their content
    // does not matter.
    for (const QString &name : { QStringLiteral("tmp.bmp"), QStringLiteral("tmp-1920x1080.bmp"),
             QStringLiteral("tmp-1280x1280.bmp") }) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(name), "BMP"));
    }
    FakeSession fake;
    fake.session.currentDesktop = currentDesktop;
    // Only the sway row has sway's socket, so sway is reached only there.
    fake.session.swaySocket = currentDesktop == QStringLiteral("sway");
    fake.session.desktopWindowClasses = windows;
    for (const Monitor &monitor : monitors)
        fake.session.outputs << monitor.name;
    // One workspace, so each XFCE output has one place.
    fake.session.workspaces = 1;
    fake.session.configHome = dir.path();
    // The monitors probe answers with the row's monitors.
    fake.monitors = monitors;
    RecordingRunner runner;
    runner.outputs = outputs;
    LinuxDesktop desktop(QString(), runner, fake.probes());

    desktop.setShellWallpaper(dir.filePath(QStringLiteral("tmp.bmp")));
    QVERIFY(desktop.waitForChanges(10000));

    QStringList want;
    for (const QString &line : expected)
        want << line.arg(dir.path());
    // Every row has a desktop program or shell to draw, so the root window is never painted.
    QCOMPARE(picturesGiven(runner.commands), want);
    QVERIFY(fake.painted.isEmpty());
    if (currentDesktop == QStringLiteral("sway")) {
        // The background program that covers sway's restart shows the same on each output.
        QStringList covered;
        for (const QStringList &c : runner.commands) {
            if (c.value(0) != QStringLiteral("setsid"))
                continue;
            // After swaybg the arguments repeat in groups of eight, -o name -i file -m center -c
            // colour; i+1 holds the output, i+3 the file.
            for (qsizetype i = c.indexOf(QStringLiteral("swaybg")) + 1; i + 3 < c.size(); i += 8)
                covered << c[i + 1] + QLatin1Char('=') + c[i + 3];
        }
        // The covering program shows the same spelling as swaymsg, so no output shows another file
        // during sway's restart.
        QCOMPARE(covered, picturesGivenAsSpelled(runner.commands));
    }
}

void TestDesktop::rootShowsEachMonitorItsPicture()
{
    QTemporaryDir dir;
    // Three sizes tell the pictures apart: the common one is 40x30, the sized ones 30x20 and
    // 20x10.
    const QList<std::pair<QString, QSize>> files { { QStringLiteral("tmp.bmp"), QSize(40, 30) },
        { QStringLiteral("tmp-1920x1080.bmp"), QSize(30, 20) },
        { QStringLiteral("tmp-1280x1280.bmp"), QSize(20, 10) } };
    for (const auto &[name, size] : files) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QVERIFY(picture.save(dir.filePath(name), "BMP"));
    }
    FakeSession fake;
    // Two monitors of different sizes with no desktop program, so the root window gets one sized
    // picture per monitor.
    fake.monitors = { { QStringLiteral("HDMI-1"), QSize(1920, 1080), {} },
        { QStringLiteral("DP-1"), QSize(1280, 1280), {} } };
    RecordingRunner runner;
    QTemporaryDir config;
    // A real values file, so the change notice has a WallPaper value to read.
    LinuxDesktop desktop(config.filePath(QStringLiteral("desktop.ini")), runner, fake.probes());

    // No desktop program: the shell setter paints the root window; so does the change notice.
    desktop.setShellWallpaper(dir.filePath(QStringLiteral("tmp.bmp")));
    // The value written here is what sendWallpaperChange shows, so the second paint carries the
    // same file.
    desktop.writeDesktopValue(QStringLiteral("WallPaper"), dir.filePath(QStringLiteral("tmp.bmp")));
    QVERIFY(desktop.waitForChanges(10000));
    desktop.sendWallpaperChange();
    QVERIFY(desktop.waitForChanges(10000));

    // One paint from the shell setter, one from the change notice, each with the common picture
    // and both sized ones keyed "WxH".
    QCOMPARE(fake.painted.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(fake.painted[i].size(), QSize(40, 30));
        QCOMPARE(fake.paintedOwn[i].keys().size(), 2);
        QCOMPARE(fake.paintedOwn[i].value(QStringLiteral("1920x1080")).size(), QSize(30, 20));
        QCOMPARE(fake.paintedOwn[i].value(QStringLiteral("1280x1280")).size(), QSize(20, 10));
    }
}

void TestDesktop::plasmaScaledScreensGetScaledNames_data()
{
    // Each monitor has a size in pixels and a geometry in logical units; their ratio is its scale.
    QTest::addColumn<QList<Monitor>>("monitors");
    // Each entry is a link name and the file it points at.
    QTest::addColumn<QStringList>("links"); // "link→target", in the folder of the bitmaps

    // Scale 1 needs no scaled name.
    QTest::addRow("one monitor, no scale")
        << QList<Monitor> { { QStringLiteral("A"), QSize(1280, 800), QRect(0, 0, 1280, 800) } }
        << QStringList {};
    QTest::addRow("one monitor at scale 2")
        << QList<Monitor> { { QStringLiteral("A"), QSize(1280, 800), QRect(0, 0, 640, 400) } }
        << QStringList { QStringLiteral("tmp@2x.bmp→tmp.bmp") };
    // A fractional scale has no whole number of pixels a unit: nothing to hand over.
    QTest::addRow("one monitor at scale 1.5")
        << QList<Monitor> { { QStringLiteral("A"), QSize(1920, 1200), QRect(0, 0, 1280, 800) } }
        << QStringList {};
    // The smaller monitor shows the common bitmap.
    QTest::addRow("scale 2 beside scale 1, the smaller at scale 2")
        << QList<Monitor> { { QStringLiteral("A"), QSize(1920, 1080), QRect(0, 0, 1920, 1080) },
               { QStringLiteral("B"), QSize(1280, 1024), QRect(1920, 0, 640, 512) } }
        << QStringList { QStringLiteral("tmp@2x.bmp→tmp.bmp") };
    // The larger monitor, 1920 over 960, is at scale 2, so its own sized bitmap gets the @2x link.
    QTest::addRow("scale 2 beside scale 1, the larger at scale 2")
        << QList<Monitor> { { QStringLiteral("A"), QSize(1280, 1024), QRect(0, 0, 1280, 1024) },
               { QStringLiteral("B"), QSize(1920, 1080), QRect(1280, 0, 960, 540) } }
        << QStringList { QStringLiteral("tmp-1920x1080@2x.bmp→tmp-1920x1080.bmp") };
    // 3840 over 1280 is scale 3, giving an @3x name.
    QTest::addRow("scale 3") << QList<Monitor> {
        { QStringLiteral("A"), QSize(3840, 2160), QRect(0, 0, 1280, 720) }
    } << QStringList { QStringLiteral("tmp@3x.bmp→tmp.bmp") };
}

void TestDesktop::plasmaScaledScreensGetScaledNames()
{
    QFETCH(QList<Monitor>, monitors);
    QFETCH(QStringList, links);
    QTemporaryDir dir;
    // The bitmaps the setter chooses from: common, 1920x1080 and 1280x1024.
    for (const QString &name : { QStringLiteral("tmp.bmp"), QStringLiteral("tmp-1920x1080.bmp"),
             QStringLiteral("tmp-1280x1024.bmp") }) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(name), "BMP"));
    }
    // A link left from an earlier picture of the same name is made to point at the right one.
    QVERIFY(QFile::link(
        dir.filePath(QStringLiteral("gone.bmp")), dir.filePath(QStringLiteral("tmp@2x.bmp"))));
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("KDE");
    fake.monitors = monitors;
    RecordingRunner runner;
    runner.outputs = { { ListNames, busReply({ QStringLiteral("org.kde.plasmashell") }) } };
    // plasmashell is on the bus, so the Plasma script path is taken.
    LinuxDesktop desktop(QString(), runner, fake.probes());

    desktop.setShellWallpaper(dir.filePath(QStringLiteral("tmp.bmp")));
    QVERIFY(desktop.waitForChanges(10000));

    QStringList found;
    // Links are listed by name in order; those still pointing at gone.bmp are skipped, so rows
    // with no scale are not charged for the old link.
    for (const QFileInfo &info :
        QDir(dir.path()).entryInfoList(QDir::System | QDir::Files, QDir::Name)) {
        // symLinkTarget gives an absolute path, compared with the full path of gone.bmp.
        if (info.isSymLink() && info.symLinkTarget() != dir.filePath(QStringLiteral("gone.bmp")))
            found << info.fileName() + QStringLiteral("→")
                    + QFileInfo(info.symLinkTarget()).fileName();
    }
    QCOMPARE(found, links);
    // Making links runs no command of its own.
    QCOMPARE(runner.commands.size(), 2); // the bus names, then the script
}

void TestDesktop::swayGetsPlainPath()
{
    QTemporaryDir dir;
    EnvScope env;
    // The runtime folder is the temporary one, so the plain-named link is made where the test can
    // read it.
    env.set("XDG_RUNTIME_DIR", dir.path());
    FakeSession fake;
    fake.session.swaySocket = true;
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner, fake.probes());

    // A path with no blank or special character goes to sway as it is.
    desktop.setShellWallpaper(QStringLiteral("/opt/tockel/tmp.bmp"));
    QVERIFY(desktop.waitForChanges(10000));
    // A path that sway would split or expand goes through a link of a plain name.
    const QString odd = dir.path() + QStringLiteral("/a b;$(x)/tmp.bmp");
    QVERIFY(QDir().mkpath(QFileInfo(odd).path()));
    desktop.setShellWallpaper(odd);
    QVERIFY(desktop.waitForChanges(10000));
    // The fixed link name in the runtime folder that stands in for the odd path.
    const QString link = dir.path() + QStringLiteral("/tockel-wallpaper.bmp");
    const QStringList sway { QStringLiteral("swaymsg"), QStringLiteral("output"),
        QStringLiteral("*"), QStringLiteral("bg") };
    // Before each, a background program of its own that ends by itself covers sway's restart
    // of its own.
    const auto overlay = [](const QString &file) {
        // setsid --fork detaches the swaybg, and timeout 3 ends it after three seconds.
        return QStringList { QStringLiteral("setsid"), QStringLiteral("--fork"),
            QStringLiteral("timeout"), QStringLiteral("3"), QStringLiteral("swaybg"),
            QStringLiteral("-o"), QStringLiteral("*"), QStringLiteral("-i"), file,
            QStringLiteral("-m"), QStringLiteral("center"), QStringLiteral("-c"),
            QStringLiteral("#000000") };
    };
    // Each change sends the covering program first, then sway's own command.
    QCOMPARE(runner.commands,
        (Commands { overlay(QStringLiteral("/opt/tockel/tmp.bmp")),
            sway
                + QStringList { QStringLiteral("/opt/tockel/tmp.bmp"), QStringLiteral("center"),
                    QStringLiteral("#000000") },
            overlay(link),
            sway + QStringList { link, QStringLiteral("center"), QStringLiteral("#000000") } }));
    // The link points at the odd path, so sway shows the right file.
    QCOMPARE(QFileInfo(link).symLinkTarget(), odd);
    QVERIFY(fake.painted.isEmpty());

    // Named, but with no socket: sway is not running, nothing is sent.
    runner.commands.clear();
    // With the name sway but no socket, sway is taken as not running.
    fake.session.swaySocket = false;
    fake.session.currentDesktop = QStringLiteral("sway");
    desktop.setShellWallpaper(QStringLiteral("/opt/tockel/tmp.bmp"));
    QVERIFY(desktop.waitForChanges(10000));
    QVERIFY(runner.commands.isEmpty());
}

void TestDesktop::gnomeKeysForReal()
{
    // Skipped where gsettings is missing, since real commands run here.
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
    // A failing list-keys means the schemas are absent, so the test is skipped.
    if (!real.run(gsettingsProgram,
                 { QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.background") })
             .ok)
        QSKIP("the GNOME desktop schemas are not installed");
    RecordingRunner runner;
    // Every command goes to the real gsettings except the bus listing, faked so the shell seems
    // running.
    runner.forward = &real;
    runner.outputs.insert(ListNames, busReply({ QStringLiteral("org.gnome.Shell") }));
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("GNOME");
    LinuxDesktop desktop(QString(), runner, fake.probes());

    // The path holds an apostrophe, a blank and #, each needing care in a URI or a GVariant
    // literal.
    const QString path = config.path() + QStringLiteral("/it's #1/tmp.bmp");
    auto get = [&](const char *key) {
        return QString::fromUtf8(
            real.run(gsettingsProgram,
                    { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"),
                        QLatin1String(key) })
                .output.trimmed());
    };
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    const QString dottedUri = QString::fromUtf8(
        QUrl::fromLocalFile(config.path() + QStringLiteral("/it's #1/./tmp.bmp")).toEncoded());
    // # must be encoded as %23 in the URI, or it would start a fragment.
    QVERIFY(uri.contains(QStringLiteral("%23")));
    // The same path, changed three times: the keys take turns between the two spellings, read
    // back through gsettings' own quoting (a text holding an apostrophe goes in double quotes).
    QStringList seen;
    // Each round sets the same path; the keys must switch spelling each time, starting from dotted
    // since they hold the default at first.
    for (int change = 0; change < 3; ++change) {
        desktop.setShellWallpaper(path);
        QVERIFY(desktop.waitForChanges(10000));
        seen << get("picture-uri");
        // The dark key always follows the light one.
        QCOMPARE(get("picture-uri-dark"), get("picture-uri"));
    }
    const QString quotedUri = QStringLiteral("\"") + uri + QStringLiteral("\"");
    const QString quotedDotted = QStringLiteral("\"") + dottedUri + QStringLiteral("\"");
    QCOMPARE(seen, (QStringList { quotedDotted, quotedUri, quotedDotted }));
    QCOMPARE(get("picture-options"), QStringLiteral("'centered'"));
    // Never an empty or reset key between two pictures.
    for (const QStringList &command : runner.commands)
        QVERIFY2(command.value(1) != QStringLiteral("reset"), qPrintable(command.join(' ')));
}

// Columns: the raw text, its GVariant literal and its script literal.
void TestDesktop::literals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gvariant");
    QTest::addColumn<QString>("script");
    QTest::addRow("plain") << "/a/b.bmp"
                           << "'/a/b.bmp'"
                           << "\"/a/b.bmp\"";
    // GVariant escapes the apostrophe inside single quotes; the script escapes the double quotes
    // inside double quotes.
    QTest::addRow("quotes") << "it's \"x\""
                            << "'it\\'s \"x\"'"
                            << "\"it's \\\"x\\\"\"";
    QTest::addRow("backslash") << "a\\b"
                               << "'a\\\\b'"
                               << "\"a\\\\b\"";
    QTest::addRow("line feed") << "a\nb"
                               << "'a\\u000ab'"
                               << "\"a\\u000ab\"";
    // U+2028 passes as it is in GVariant but is escaped in the script, where older JavaScript
    // treats it as a line end inside a string.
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

// Real processes with a 300 ms limit; failures are logged under tockel.desktop and captured.
void TestDesktop::processRunner()
{
    LogCapture log;
    ProcessRunner runner(300);
    // Arguments reach the program as they are: no shell expands them.
    const CommandRunner::Result echoed
        = runner.run(QStringLiteral("echo"), { QStringLiteral("$(id) *;") });
    QVERIFY(echoed.ok);
    QCOMPARE(echoed.output, QByteArray("$(id) *;\n"));
    QVERIFY(log.of("tockel.desktop").isEmpty());
    // Exit status 1 counts as failure.
    QVERIFY(!runner.run(QStringLiteral("false"), {}).ok);
    // A program that cannot start fails too.
    QVERIFY(!runner.run(QStringLiteral("no-such-program-tockel"), {}).ok);
    // A program that does not end in time is ended and counts as failed.
    QVERIFY(!runner.run(QStringLiteral("sleep"), { QStringLiteral("30") }).ok);
    // Each failure leaves one line with its reason.
    const QStringList lines = log.of("tockel.desktop");
    // One line per failure and none for the echo's success: three in all.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("false failed with exit status 1")),
        qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("no-such-program-tockel cannot be started: ")),
        qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("sleep 30 stopped: no answer within 300 ms")),
        qPrintable(lines.at(2)));
}

// ok is the Result the script is expected to give.
void TestDesktop::processRunnerEndsTheWholeGroup_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    // Each script prints the pid of a child it leaves running.
    QTest::addRow("hangs with a child") << "sleep 30 & echo $!; sleep 30" << false;
    // Ending well still leaves the script's child behind; the test expects it ended too.
    QTest::addRow("ends, leaving a child") << "sleep 30 & echo $!" << true;
    // The child ignores TERM, an ignore its sleep keeps, so it ends only if the group is stopped
    // by a signal TERM does not cover.
    QTest::addRow("ends, leaving a child that ignores TERM")
        << "(trap '' TERM; sleep 30) & echo $!" << true;
}

void TestDesktop::processRunnerEndsTheWholeGroup()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    ProcessRunner runner(500);
    const CommandRunner::Result result
        = runner.run(QStringLiteral("sh"), { QStringLiteral("-c"), script });
    QCOMPARE(result.ok, ok);
    bool isNumber = false;
    // The script's first line of output is the child's pid.
    const int child = result.output.trimmed().toInt(&isNumber);
    QVERIFY2(isNumber, result.output.constData());
    // The child must be gone within 5 s; processAlive counts a zombie as gone.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(child), 5000);
}

void TestDesktop::processRunnerCancel()
{
    // A 60 s limit, so only cancel can end the sleep in time.
    ProcessRunner runner(60000);
    QElapsedTimer clock;
    clock.start();
    std::thread canceller([&runner] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // cancel is called from another thread while run is still waiting.
        runner.cancel();
    });
    const CommandRunner::Result result
        = runner.run(QStringLiteral("sleep"), { QStringLiteral("30") });
    canceller.join();
    QVERIFY(!result.ok);
    // Well under the 30 s sleep, proving cancel ended the command.
    QVERIFY2(clock.elapsed() < 20000, "the cancelled command was not ended");
    // A cancelled runner runs nothing more.
    QVERIFY(!runner.run(QStringLiteral("true"), {}).ok);
}

// DeadlineRunner passes calls to the inner runner until its time in milliseconds is spent.
void TestDesktop::deadlineRunner()
{
    RecordingRunner inner;
    inner.outputs.insert(QStringLiteral("true"), QByteArray("yes"));
    DeadlineRunner open(inner, 60000);
    QCOMPARE(open.run(QStringLiteral("true"), {}).output, QByteArray("yes"));
    DeadlineRunner spent(inner, 0);
    // A spent deadline fails without calling inner, so inner records one command only.
    QVERIFY(!spent.run(QStringLiteral("true"), {}).ok);
    QCOMPARE(inner.commands.size(), 1);
}

void TestDesktop::pcmanfmQtReloadsAndSavesCentre_data()
{
    // newProfile means no settings file at first; spellings are the paths expected in the three
    // changes.
    QTest::addColumn<bool>("newProfile");
    QTest::addColumn<QStringList>("spellings");
    const QString dotted = QStringLiteral("/home/ann/My Tockel/./tmp.bmp");
    // The settings already show the plain path, so the first change sends dotted, then plain, then
    // dotted.
    QTest::addRow("saved settings showing the picture")
        << false << QStringList { dotted, Picture, dotted };
    // No settings file until pcmanfm-qt saves its first change.
    QTest::addRow("new profile") << true << QStringList { Picture, dotted, Picture };
}

// save writes the pcmanfm-qt settings with the stretch mode in Desktop and keep in Behavior.
void TestDesktop::pcmanfmQtReloadsAndSavesCentre()
{
    QFETCH(bool, newProfile);
    QFETCH(QStringList, spellings);
    QTemporaryDir config;
    const QString settings = config.path() + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf");
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    auto save = [&](const QString &wallpaper) {
        QFile out(settings);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[Behavior]\nWallpaperMode=keep\n\n[Desktop]\nBgColor=#000000\nWallpaper="
            + wallpaper.toUtf8() + "\nWallpaperMode=stretch\nWallpaperRandomize=false\n");
    };
    if (!newProfile)
        save(Picture);
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("LXQt");
    fake.session.desktopWindowClasses = { QStringLiteral("pcmanfm-qt") };
    fake.session.configHome = config.path();
    RecordingRunner runner;
    const QString dotted = QStringLiteral("/home/ann/My Tockel/./tmp.bmp");
    // Canned answers for both spellings, so every change succeeds.
    for (const QString &spelling : { Picture, dotted }) {
        runner.outputs.insert(QStringLiteral("pcmanfm-qt --set-wallpaper=") + spelling
                + QStringLiteral(" --wallpaper-mode=center"),
            QByteArray());
    }
    // Like pcmanfm-qt: the path is saved, the mode stays the one it had.
    runner.onRun = [&](const QStringList &command) {
        // value(1) is "--set-wallpaper=<path>"; the path after the prefix is saved with the
        // stretch mode kept, like the tool.
        save(command.value(1).mid(QStringLiteral("--set-wallpaper=").size()));
    };
    LinuxDesktop desktop(QString(), runner, fake.probes());
    QStringList shown;
    for (int change = 0; change < 3; ++change) {
        runner.commands.clear();
        desktop.setShellWallpaper(Picture);
        QVERIFY(desktop.waitForChanges(10000));
        // One command per change; the check after it expects the setter to have put the mode back
        // to center.
        QCOMPARE(runner.commands.size(), 1);
        shown << runner.commands[0].value(1);
        QFile in(settings);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray text = in.readAll();
        QVERIFY2(text.contains("[Desktop]\nBgColor=#000000\nWallpaper="), text.constData());
        QVERIFY2(
            text.contains("\nWallpaperMode=center\nWallpaperRandomize=false\n"), text.constData());
        // Another group's key of the same name is not touched.
        QVERIFY(text.startsWith("[Behavior]\nWallpaperMode=keep\n"));
    }
    // The spelling it has saved is never the one sent: each change is one it loads.
    QStringList expected;
    for (const QString &spelling : spellings)
        expected << QStringLiteral("--set-wallpaper=") + spelling;
    QCOMPARE(shown, expected);
    QVERIFY(fake.painted.isEmpty());
}

void TestDesktop::pcmanfmQtSettingsWithoutItsDesktop_data()
{
    // The settings file before the change; empty means it does not exist.
    QTest::addColumn<QByteArray>("before");
    QTest::addRow("new profile") << QByteArray();
    QTest::addRow("saved settings") << QByteArray(
        "[Behavior]\nWallpaperMode=keep\n\n[Desktop]\nBgColor=#102030\nWallpaper=/usr/share/a.png\n"
        "WallpaperMode=none\n");
}

// LXQt named, pcmanfm-qt not up yet: its settings get the picture and the centred mode, which it
// reads when it starts; no command runs, and the root window shows the picture meanwhile.
void TestDesktop::pcmanfmQtSettingsWithoutItsDesktop()
{
    QFETCH(QByteArray, before);
    QTemporaryDir config;
    const QString settings = config.path() + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf");
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        QFile out(settings);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(before);
    }
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("LXQt");
    fake.session.configHome = config.path();
    RecordingRunner runner;
    LinuxDesktop desktop(QString(), runner, fake.probes());
    desktop.setShellWallpaper(Picture);
    QVERIFY(desktop.waitForChanges(10000));
    // No pcmanfm-qt window, so no command runs.
    QVERIFY(runner.commands.isEmpty());
    QCOMPARE(fake.painted.size(), 1);
    // Read back as INI, group "Desktop", key "Wallpaper".
    QSettings saved(settings, QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Desktop/Wallpaper")).toString(), Picture);
    QCOMPARE(
        saved.value(QStringLiteral("Desktop/WallpaperMode")).toString(), QStringLiteral("center"));
    // The other values of saved settings are kept.
    if (!before.isEmpty()) {
        QCOMPARE(
            saved.value(QStringLiteral("Desktop/BgColor")).toString(), QStringLiteral("#102030"));
        QCOMPARE(saved.value(QStringLiteral("Behavior/WallpaperMode")).toString(),
            QStringLiteral("keep"));
    }
}

// pcmanfm-qt saves the mode it read at its start as it ends; when its window goes, a profile that
// shows the picture gets the centred mode back, and one showing another picture is left alone.
void TestDesktop::pcmanfmQtModeBackAfterItEnds()
{
    QTemporaryDir config;
    // save writes a profile's settings with the given picture and mode none and returns the file's
    // path.
    auto save = [&](const char *profile, const QString &wallpaper) {
        const QString file = config.path() + QStringLiteral("/pcmanfm-qt/") + QLatin1String(profile)
            + QStringLiteral("/settings.conf");
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write("[Desktop]\nWallpaper=" + wallpaper.toUtf8() + "\nWallpaperMode=none\n");
        return file;
    };
    const QString ours = save("lxqt", Picture);
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("LXQt");
    fake.session.desktopWindowClasses = { QStringLiteral("pcmanfm-qt") };
    fake.session.configHome = config.path();
    // The programs probe reports pcmanfm-qt as running; the numbers are simply what the list
    // holds.
    fake.setPrograms({ QStringLiteral("4194305 pcmanfm-qt") });
    RecordingRunner runner;
    runner.outputs.insert(QStringLiteral("pcmanfm-qt --set-wallpaper=") + Dotted
            + QStringLiteral(" --wallpaper-mode=center"),
        QByteArray());
    // As the tool would, the run saves the dotted spelling with the mode none.
    runner.onRun = [&](const QStringList &) { save("lxqt", Dotted); };
    LinuxDesktop desktop(QString(), runner, fake.probes());
    desktop.setShellWallpaper(Picture);
    QVERIFY(desktop.waitForChanges(10000));
    auto modeOf = [](const QString &file) {
        return QSettings(file, QSettings::IniFormat)
            .value(QStringLiteral("Desktop/WallpaperMode"))
            .toString();
    };
    // After the change the setter has put the centre mode back.
    QCOMPARE(modeOf(ours), QStringLiteral("center"));
    // It ends, saving its own mode again; another profile shows another picture.
    save("lxqt", Dotted);
    // A second profile showing another picture, which must not be changed.
    const QString other = save("other", QStringLiteral("/usr/share/a.png"));
    fake.session.desktopWindowClasses.clear();
    // The window and the program both disappear, which the watcher takes as the program ending.
    fake.setPrograms({});
    // The watcher puts center back in the profile showing the picture, within 10 s, in either
    // spelling.
    QTRY_COMPARE_WITH_TIMEOUT(modeOf(ours), QStringLiteral("center"), 10000);
    QCOMPARE(modeOf(other), QStringLiteral("none"));
    // The mode is restored in the file; no command runs for it.
    QCOMPARE(runner.commands.size(), 1);
}

void TestDesktop::lateDesktopProgramGetsThePicture_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("changed");
    // Per entry: row name, desktop named, window class, and the program whose command gives the
    // picture.
    const QList<std::array<const char *, 4>> desktops {
        { "XFCE", "XFCE", "xfdesktop", "xfconf-query" },
        { "LXQt", "LXQt", "pcmanfm-qt", "pcmanfm-qt" },
        { "LXDE", "LXDE", "pcmanfm", "pcmanfm" },
        { "MATE", "MATE", "caja", "gsettings" },
        { "none named, caja's window", "", "caja", "gsettings" },
    };
    // Each desktop gets a row after a change and a row where only the kept file is handed over.
    for (const auto &[name, desktop, windowClass, program] : desktops) {
        QTest::addRow("%s, after a change", name) << desktop << windowClass << program << true;
        // The start changed nothing: the file named as shown is the one given.
        QTest::addRow("%s, file kept", name) << desktop << windowClass << program << false;
    }
}

// Tockel first, the desktop's drawing program later (a login where it is slow), then the
// program starting again: each time it gets the last picture without a change being asked for.
void TestDesktop::lateDesktopProgramGetsThePicture()
{
    QFETCH(QString, currentDesktop);
    QFETCH(QString, windowClass);
    QFETCH(QString, program);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    FakeSession fake;
    fake.session.currentDesktop = currentDesktop;
    fake.session.outputs = QStringList { QStringLiteral("screen") };
    fake.session.workspaces = 1;
    fake.session.configHome = dir.path();
    RecordingRunner runner;
    // No shell on the bus, and MATE's keys answered for the MATE rows.
    runner.outputs.insert(ListNames, busReply({}));
    runner.outputs.insert(QStringLiteral("gsettings list-keys org.mate.background"),
        "picture-filename\npicture-options\n");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString file = dir.path() + QStringLiteral("/tmp.bmp");
    QVERIFY(picture.save(file, "BMP"));
    // No desktop program runs yet, so the first picture can only reach the stores and the root
    // window.
    LinuxDesktop desktop(QString(), runner, fake.probes());
    // A change paints the root window; keeping the file does not.
    if (changed) {
        desktop.setShellWallpaper(file);
    } else {
        // The number of looks before the keep.
        const int looks = fake.looks();
        desktop.keepShellWallpaper(file);
        // The next look for programs comes after the kept file went to the desktop's store.
        QTRY_VERIFY_WITH_TIMEOUT(fake.looks() > looks + 1, 10000);
    }
    QVERIFY(desktop.waitForChanges(10000));
    const int painted = changed ? 1 : 0;
    QCOMPARE(fake.painted.size(), painted);
    // The desktop's own store has the picture before its program starts.
    if (program == QStringLiteral("xfconf-query") || program == QStringLiteral("gsettings")) {
        // Stored either by an xfconf -s whose last argument names the file or by a gsettings set
        // whose last argument ends in tmp.bmp'.
        bool stored = false;
        for (const QStringList &command : runner.commands)
            stored = stored
                || (command.contains(QStringLiteral("-s"))
                    && command.last().endsWith(QStringLiteral("tmp.bmp")))
                || (command.value(1) == QStringLiteral("set")
                    && command.last().endsWith(QStringLiteral("tmp.bmp'")));
        // With no desktop named and no caja window yet, MATE is not chosen, so nothing need be
        // stored.
        QVERIFY(stored || currentDesktop.isEmpty());
    }
    // pcmanfm-qt's settings file already names the file before the program starts.
    if (program == QStringLiteral("pcmanfm-qt"))
        QCOMPARE(QSettings(dir.path() + QStringLiteral("/pcmanfm-qt/lxqt/settings.conf"),
                     QSettings::IniFormat)
                     .value(QStringLiteral("Desktop/Wallpaper"))
                     .toString(),
            file);

    // Waits until a change ran the drawing program's tool; the file it names, in either spelling.
    auto shownBy = [&]() -> QString {
        // Up to 200 rounds of a wait and 50 ms; returns the first argument of the program's
        // command naming the file.
        for (int round = 0; round < 200; ++round) {
            if (desktop.waitForChanges(10000)) {
                for (const QStringList &command : runner.commands) {
                    if (command.value(0) != program)
                        continue;
                    for (const QString &arg : command) {
                        // Either spelling, with or without a closing quote: '/d/./tmp.bmp' and
                        // --set-wallpaper=/d/tmp.bmp both give /d/tmp.bmp after the cut from the
                        // first '/', the quote removal and cleanPath.
                        if (arg.endsWith(QStringLiteral("tmp.bmp"))
                            || arg.endsWith(QStringLiteral("tmp.bmp'")))
                            return QDir::cleanPath(
                                arg.mid(arg.indexOf(QLatin1Char('/'))).remove(QLatin1Char('\'')));
                    }
                }
            }
            QTest::qWait(50);
        }
        // Nothing found after every round: an empty text fails the comparison.
        return {};
    };
    runner.commands.clear();
    fake.session.desktopWindowClasses = { windowClass };
    // The window and the running program appear, as when the program starts late.
    fake.setPrograms({ QStringLiteral("4194305 ") + windowClass });
    QCOMPARE(shownBy(), QDir::cleanPath(file));
    // Started again: a new window.
    QVERIFY(desktop.waitForChanges(10000));
    runner.commands.clear();
    // The same program under another entry counts as a restart, which must bring the picture
    // again.
    fake.setPrograms({ QStringLiteral("4194410 ") + windowClass });
    QCOMPARE(shownBy(), QDir::cleanPath(file));
    // The program's arrival brings no extra root paint.
    QCOMPARE(fake.painted.size(), painted);
}

void TestDesktop::hungSetterNeverStallsTheLoop()
{
    // A pcmanfm that hangs, with a child of its own, as one that became the primary instance.
    QTemporaryDir bin;
    // Each run of the fake tool appends its own pid and its child's to this file.
    const QString pids = bin.path() + QStringLiteral("/pids");
    {
        QFile tool(bin.path() + QStringLiteral("/pcmanfm"));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The fake tool starts a 30 s sleep and waits for it, so every run hangs past the runner's
        // limit.
        tool.write("#!/bin/sh\necho $$ >> '" + pids.toUtf8() + "'\nsleep 30 &\necho $! >> '"
            + pids.toUtf8() + "'\nwait\n");
        tool.close();
        QVERIFY(tool.setPermissions(tool.permissions() | QFile::ExeOwner));
    }
    EnvScope env;
    // The fake's folder comes first in PATH, so pcmanfm is found there.
    env.set("PATH", bin.path() + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    FakeSession fake;
    fake.session.currentDesktop = QStringLiteral("LXDE");
    fake.session.desktopWindowClasses = { QStringLiteral("pcmanfm") };
    // Each run is ended after 700 ms.
    ProcessRunner runner(700);
    QTemporaryDir dir;
    // Held by pointer so the desktop can be ended while a change still runs.
    auto desktop = std::make_unique<LinuxDesktop>(
        dir.path() + QStringLiteral("/desktop.ini"), runner, fake.probes());
    // The values file names a picture for the change notice.
    desktop->writeDesktopValue(QStringLiteral("WallPaper"), Picture);

    // The loop ticks every 5 ms while the changes are asked for, every 100 ms, for 1.5 s.
    QElapsedTimer sinceTick;
    // The longest gap between two ticks, from restart on each tick.
    qint64 worstGap = 0;
    QTimer ticker;
    // PreciseTimer keeps the 5 ms ticks close to their interval, so a gap shows a real stall.
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(
        &ticker, &QTimer::timeout, [&] { worstGap = qMax(worstGap, sinceTick.restart()); });
    QTimer changer;
    int changes = 0;
    qint64 worstCall = 0;
    QObject::connect(&changer, &QTimer::timeout, [&] {
        QElapsedTimer call;
        call.start();
        // Odd rounds call the shell setter, even rounds the change notice.
        if (++changes % 2)
            desktop->setShellWallpaper(Picture);
        else
            desktop->sendWallpaperChange();
        worstCall = qMax(worstCall, call.elapsed());
    });
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    sinceTick.start();
    ticker.start(5);
    changer.start(100);
    loop.exec();
    changer.stop();
    ticker.stop();
    // 1500 ms at 100 ms gives about 15 rounds; 10 leaves room for scheduling.
    QVERIFY(changes >= 10);
    qInfo("worst setter call %lld ms, worst gap between ticks %lld ms", worstCall, worstGap);
    // The setters hand their work on and return: no call holds the loop 50 ms. The gaps between
    // ticks also hold the machine's own scheduling delays; a tool's 700 ms hang would show there.
    QVERIFY2(worstCall < 50, qPrintable(QStringLiteral("a setter took %1 ms").arg(worstCall)));
    QVERIFY2(worstGap < 350, qPrintable(QStringLiteral("the loop stalled %1 ms").arg(worstGap)));

    // Each hung tool is killed after its time-out; the changes end, the root was painted.
    QVERIFY(desktop->waitForChanges(20000));
    QVERIFY(!fake.painted.isEmpty());
    // A change still running when the desktop goes away is ended with it.
    desktop->setShellWallpaper(Picture);
    // The file must name at least one pid, so a run has started before the desktop is ended.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(pids).size() > 0, 5000);
    // The desktop is ended while that run may still be going.
    desktop.reset();
    QFile list(pids);
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> started = list.readAll().split('\n');
    // At least two pids plus the empty piece after the last line feed: "101\n102\n" splits into
    // three.
    QVERIFY(started.size() > 2);
    // Every recorded pid, the scripts and their sleeps alike, must be gone within 5 s.
    for (const QByteArray &pid : started) {
        if (!pid.trimmed().isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid.trimmed().toInt()), 5000);
    }
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
