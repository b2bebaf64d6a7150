#include "platform/linux/LinuxDesktop.h"

#include "platform/BoundedRead.h"
#include "platform/Log.h"
#include "platform/linux/WallpaperQueue.h"
#include "platform/linux/X11Desktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace tockel {

namespace {

// The picture named by the desktop values: read by the caller, before the next rendering replaces
// the file. A picture that cannot be read leaves a black background, as an unusable wallpaper does.
QImage readPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Only a regular file: Qt's reader would wait on a pipe for good.
    if (tockel::fileStateOf(path) != tockel::FileState::Regular) {
        qCWarning(lcDesktop, "the wallpaper %s is not a regular file that can be read",
            qUtf8Printable(path));
        return {};
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Our own rendering is a bitmap: Qt reads those itself, and told so it does not load every
    // image plugin to ask each whether it knows the file (a few milliseconds at each start).
    QFile head(path);
    if (head.open(QIODevice::ReadOnly) && head.read(2) == "BM") {
        reader.setFormat("bmp");
        reader.setAutoDetectImageFormat(false);
    }
    const QImage picture = reader.read();
    if (picture.isNull())
        qCWarning(lcDesktop, "the wallpaper %s cannot be read: %s", qUtf8Printable(path),
            qUtf8Printable(reader.errorString()));
    return picture;
}

// The monitors' own pictures, read now for the same reason, by the size of their monitors.
x11::SizedPictures readMonitorPictures(const QList<MonitorPicture> &pictures)
{
    x11::SizedPictures read;
    for (const MonitorPicture &picture : pictures) {
        const QString key = x11::sizeKey(picture.monitor.size);
        if (!read.contains(key))
            read.insert(key, readPicture(picture.file));
    }
    return read;
}

} // namespace

LinuxDesktop::LinuxDesktop()
    : m_ownRunner(std::make_unique<ProcessRunner>())
    , m_runner(*m_ownRunner)
{
    m_queue = std::make_unique<WallpaperQueue>(
        [this] { m_runner.cancel(); }, [this] { return watchDesktopPrograms(); }, WatchIntervalMs);
}

LinuxDesktop::LinuxDesktop(const QString &valuesFile, CommandRunner &runner, Probes probes)
    : m_values(valuesFile)
    , m_runner(runner)
    , m_probes(std::move(probes))
{
    m_queue = std::make_unique<WallpaperQueue>(
        [this] { m_runner.cancel(); }, [this] { return watchDesktopPrograms(); }, WatchIntervalMs);
}

LinuxDesktop::~LinuxDesktop()
{
    // The queue's thread uses the runner and the probes: it ends first.
    m_queue.reset();
}

bool LinuxDesktop::waitForChanges(int timeoutMs)
{
    return m_queue->waitIdle(timeoutMs);
}

QSize LinuxDesktop::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
}

QList<Monitor> LinuxDesktop::monitors()
{
    if (m_probes.monitors)
        return m_probes.monitors();
    QList<Monitor> monitors;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return monitors;
    QList<QScreen *> screens = QGuiApplication::screens();
    screens.removeAll(primary);
    screens.prepend(const_cast<QScreen *>(primary));
    for (const QScreen *screen : std::as_const(screens)) {
        monitors << Monitor { screen->name(),
            (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize(),
            screen->geometry() };
    }
    return monitors;
}

void LinuxDesktop::watchMonitors(std::function<void()> changed)
{
    m_monitorWatch = std::make_unique<QObject>();
    if (!qGuiApp || !changed)
        return;
    QObject *watch = m_monitorWatch.get();
    const auto follow = [watch, changed](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, watch, [changed] { changed(); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        follow(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, watch, [follow, changed](QScreen *s) {
        follow(s);
        changed();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, watch, [changed] { changed(); });
    QObject::connect(
        qGuiApp, &QGuiApplication::primaryScreenChanged, watch, [changed] { changed(); });
}

bool LinuxDesktop::isActiveDesktopOn()
{
    if (DesktopShell::namesDesktopProgram(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        return true;
    // Under Wayland the compositor draws the background; there is no root window to paint.
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    if (session == QStringLiteral("wayland") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    return x11::hasDesktopWindow();
}

void LinuxDesktop::writeDesktopValue(const QString &name, const QString &value)
{
    m_values.write(name, value);
}

void LinuxDesktop::sendWallpaperChange()
{
    const QString path = m_values.read(QStringLiteral("WallPaper"));
    const QImage picture = readPicture(path);
    const x11::SizedPictures own = readMonitorPictures(monitorPictures(path, monitors()));
    const bool tile
        = m_values.read(QStringLiteral("TileWallPaper")).trimmed() == QStringLiteral("1");
    auto paint = m_probes.paintRoot;
    m_queue->post([picture, own, tile, paint] {
        if (paint)
            paint(picture, tile, own);
        else if (!x11::setRootWallpaper(picture, tile, own))
            qCWarning(lcDesktop,
                "the root window cannot be painted: no X display, or the X server refused the "
                "picture");
    });
}

void LinuxDesktop::setShellWallpaper(const QString &path)
{
    // Read now: when no desktop program draws the background, the root window shows it.
    Shown shown;
    shown.path = path;
    shown.picture = readPicture(path);
    // Where the monitors differ in size, each has its own bitmap beside the common one.
    shown.monitors = monitors();
    shown.pictures = monitorPictures(path, shown.monitors);
    shown.own = readMonitorPictures(shown.pictures);
    m_queue->post([this, shown] { applyShellWallpaper(shown); });
}

void LinuxDesktop::applyShellWallpaper(Shown shown)
{
    // Looked at before the change, so that a program that appears during it is seen as new.
    m_lastPrograms = desktopPrograms();
    if (shown.picture.isNull())
        shown.picture = readPicture(shown.path);
    m_last = shown;
    DesktopShell::Session session
        = m_probes.session ? m_probes.session() : DesktopShell::Session::current();
    if (!shown.monitors.isEmpty())
        session.monitors = shown.monitors;
    DeadlineRunner runner(m_runner, ChangeBudgetMs);
    if (DesktopShell(runner).setWallpaper(session, shown.path, shown.pictures))
        return;
    qCInfo(lcDesktop, "no desktop program draws the background: painting the root window");
    if (m_probes.paintRoot)
        m_probes.paintRoot(shown.picture, false, shown.own);
    else if (!x11::setRootWallpaper(shown.picture, false, shown.own))
        qCWarning(lcDesktop,
            "the root window cannot be painted: no X display, or the X server refused the "
            "picture");
}

void LinuxDesktop::keepShellWallpaper(const QString &path)
{
    const QStringList programs = desktopPrograms();
    std::lock_guard<std::mutex> lock(m_keptMutex);
    m_keptPath = path;
    m_keptPrograms = programs;
}

std::function<void()> LinuxDesktop::watchDesktopPrograms()
{
    if (m_last.path.isEmpty()) {
        // No change yet: the file named as shown, from the programs there when it was named; the
        // store of a desktop whose program is not up yet gets it at once.
        {
            std::lock_guard<std::mutex> lock(m_keptMutex);
            m_last.path = m_keptPath;
            m_lastPrograms = m_keptPrograms;
        }
        if (m_last.path.isEmpty())
            return {};
        return [this, path = m_last.path] {
            const DesktopShell::Session session
                = m_probes.session ? m_probes.session() : DesktopShell::Session::current();
            DeadlineRunner runner(m_runner, ChangeBudgetMs);
            DesktopShell(runner).storeForLaterStart(session, path);
        };
    }
    const QStringList now = desktopPrograms();
    bool appeared = false;
    bool ended = false;
    for (const QString &program : now)
        appeared = appeared || !m_lastPrograms.contains(program);
    for (const QString &program : std::as_const(m_lastPrograms))
        ended = ended || !now.contains(program);
    m_lastPrograms = now;
    if (appeared) {
        qCInfo(lcDesktop, "a desktop program appeared: showing the picture again");
        return [this, shown = m_last] { applyShellWallpaper(shown); };
    }
    if (!ended)
        return {};
    return [this, path = m_last.path] {
        const DesktopShell::Session session
            = m_probes.session ? m_probes.session() : DesktopShell::Session::current();
        DeadlineRunner runner(m_runner, ChangeBudgetMs);
        DesktopShell(runner).desktopProgramEnded(session, path);
    };
}

QStringList LinuxDesktop::desktopPrograms()
{
    if (m_probes.desktopPrograms)
        return m_probes.desktopPrograms();
    QStringList programs = x11::desktopWindowKeys();
    // Desktops drawn without a window of their own are known by their bus name's owner.
    const DesktopShell::Kind named
        = DesktopShell::kindOf(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    const QStringList names = DesktopShell::busNamesOf(named);
    if (!names.isEmpty()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            for (const QString &name : names) {
                const QDBusReply<QString> owner = bus.interface()->serviceOwner(name);
                if (owner.isValid())
                    programs << name + QLatin1Char('=') + owner.value();
            }
        }
    }
    return programs;
}

} // namespace tockel
