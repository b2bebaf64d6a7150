#include "platform/linux/LinuxDesktop.h"

#include "platform/linux/DesktopShell.h"
#include "platform/linux/X11Desktop.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace tockel {

LinuxDesktop::LinuxDesktop()
    : m_ownRunner(std::make_unique<ProcessRunner>())
    , m_runner(*m_ownRunner)
{
}

LinuxDesktop::LinuxDesktop(const QString &valuesFile, CommandRunner &runner)
    : m_values(valuesFile)
    , m_runner(runner)
{
}

LinuxDesktop::~LinuxDesktop() = default;

QSize LinuxDesktop::screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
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
    const bool tile
        = m_values.read(QStringLiteral("TileWallPaper")).trimmed() == QStringLiteral("1");
    // A picture that cannot be read leaves a black background, as an unusable wallpaper does.
    QImage picture;
    if (!path.isEmpty()) {
        QImageReader reader(path);
        reader.setAutoTransform(false);
        picture = reader.read();
    }
    x11::setRootWallpaper(picture, tile);
}

void LinuxDesktop::setShellWallpaper(const QString &path)
{
    DesktopShell(m_runner).setWallpaper(DesktopShell::current(), path);
}

} // namespace tockel
