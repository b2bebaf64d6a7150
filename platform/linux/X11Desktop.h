// The X11 side of the desktop: finding a desktop program's window, and painting the root window's
// background the way X11 wallpaper setters do. Each call uses its own short-lived connection to the
// display named by DISPLAY, never the toolkit's.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>

namespace tockel::x11 {

// Pictures by the size of the monitors they are for, as sizeKey gives it.
using SizedPictures = QHash<QString, QImage>;

// "1920x1080" for a size of 1920 by 1080.
QString sizeKey(const QSize &size);

// True when a viewable window typed _NET_WM_WINDOW_TYPE_DESKTOP is a child of the root window or
// of one of its children (a window manager's frame). False without an X display.
bool hasDesktopWindow();

// The WM_CLASS texts (instance and class name) of those desktop windows.
QStringList desktopWindowClasses();

// The names of the RandR outputs that show a part of the screen ("HDMI-1", "screen" under Xvfb).
QStringList outputNames();

// The number of workspaces the window manager announces in _NET_NUMBER_OF_DESKTOPS; 0 without.
int workspaceCount();

// Makes a pixmap of the root window's size and depth, black, with the picture centred on each
// monitor (tiled from each monitor's corner when tile is set), sets it as the root window's
// background and publishes it in _XROOTPMAP_ID and ESETROOT_PMAP_ID. The pixmap outlives the
// connection; the previous one is freed when both properties named it. A null picture leaves the
// background black. A monitor whose size has a picture in monitorPictures shows that one instead.
// False without an X display or when the server refused.
bool setRootWallpaper(const QImage &picture, bool tile, const SizedPictures &monitorPictures = {});

// The monitors of the default screen as RandR reports them; the whole screen without RandR.
QList<QRect> monitors();

} // namespace tockel::x11
