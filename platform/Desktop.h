// The desktop: screen size, the desktop-shell test and the two ways of setting the wallpaper.
#pragma once

#include <QSize>
#include <QString>

namespace tockel {

class Desktop
{
public:
    virtual ~Desktop() = default;

    // Size of the primary screen in device pixels.
    virtual QSize screenSize() = 0;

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

    // Names the file the desktop shows now, without a change: a desktop program that appears
    // later is given it. Nothing by default.
    virtual void keepShellWallpaper(const QString &path) { (void)path; }
};

} // namespace tockel
