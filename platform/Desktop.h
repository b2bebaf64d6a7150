// The desktop: screen size, the monitors, the desktop-shell test and the two ways of setting the
// wallpaper.
#pragma once

#include "platform/Monitors.h"

#include <QSize>
#include <QString>

#include <functional>

namespace tockel {

class Desktop
{
public:
    virtual ~Desktop() = default;

    // Size of the primary screen in device pixels.
    virtual QSize screenSize() = 0;

    // The monitors, the primary first, each with its size in device pixels. One monitor of the
    // screen's size where the desktop tells no more.
    virtual QList<Monitor> monitors() { return { Monitor { QString(), screenSize(), {} } }; }

    // Calls changed whenever a monitor is added or removed or changes its size; nothing where the
    // desktop tells no such changes.
    virtual void watchMonitors(std::function<void()> changed) { Q_UNUSED(changed) }

    // True when a desktop program draws the desktop (the root window is hidden under it).
    virtual bool isActiveDesktopOn() = 0;

    // Writes one of the user's desktop values ("TileWallPaper", "WallPaper", "WallPaperStyle");
    // throws tockel::Error("Failed to set data for '<name>'", with the file and the reason where
    // known) when it cannot be written.
    virtual void writeDesktopValue(const QString &name, const QString &value) = 0;

    // The change notice: applies what the desktop values name to the screen.
    virtual void sendWallpaperChange() = 0;

    // Makes the running desktop program show the file, centred.
    virtual void setShellWallpaper(const QString &path) = 0;
};

} // namespace tockel
