// The monitors a wallpaper is rendered for: one bitmap fits every monitor at once, and where the
// monitors differ in size each size gets a bitmap of its own beside it.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace tockel {

struct Monitor
{
    QString name; // the output's name ("HDMI-1", "HEADLESS-2"); empty where unknown
    QSize size; // in device pixels
    QRect geometry; // where the desktop places it, in its own (possibly scaled) units
    friend bool operator==(const Monitor &, const Monitor &) = default;
};

// A monitor's own bitmap, for the desktops that show one picture per monitor.
struct MonitorPicture
{
    Monitor monitor;
    QString file;
    friend bool operator==(const MonitorPicture &, const MonitorPicture &) = default;
};

// The size the one bitmap for all monitors is fitted to: the smallest width and the smallest height
// among them, so that no monitor cuts any of it. An empty size without monitors.
QSize commonMonitorSize(const QList<Monitor> &monitors);

// The sizes that get a bitmap of their own, each once: none when every monitor has the same size
// (the one bitmap then fits each exactly), and never the common size.
QList<QSize> ownMonitorSizes(const QList<Monitor> &monitors);

// The bitmap rendered for monitors of that size beside path: "tmp.bmp" gives "tmp-1920x1080.bmp".
QString monitorPicturePath(const QString &path, const QSize &size);

// True for a name monitorPicturePath gives beside a file of the name baseName.
bool isMonitorPictureName(const QString &candidate, const QString &baseName);

// Each named monitor with its own bitmap beside path, where one was rendered for its size; empty
// when the monitors share the one bitmap.
QList<MonitorPicture> monitorPictures(const QString &path, const QList<Monitor> &monitors);

} // namespace tockel
