// The desktop on Linux: the primary screen's size, the desktop-program test, the user's desktop
// values with the change notice that paints the X11 root window, and the desktop program's own
// wallpaper setting. Changes of the picture run on a thread of their own (WallpaperQueue), so that
// no desktop tool can hold up the caller. A desktop program that appears later, or starts again,
// gets the last picture within a second or two.
#pragma once

#include "platform/Desktop.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/DesktopValues.h"
#include "platform/linux/X11Desktop.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

namespace tockel {

class WallpaperQueue;

class LinuxDesktop final : public Desktop
{
public:
    // What the changes read of the session and how they paint the root window; X11 and the
    // environment by default.
    struct Probes
    {
        std::function<DesktopShell::Session()> session;
        // Paints picture centred on each monitor, or the monitor's own picture where
        // monitorPictures has one for its size.
        std::function<bool(
            const QImage &picture, bool tile, const x11::SizedPictures &monitorPictures)>
            paintRoot;
        // The monitors; the application's screens by default.
        std::function<QList<Monitor>()> monitors;
        // The desktop programs there now, each as a text that changes when it starts again
        // (its desktop window, or the owner of its bus name).
        std::function<QStringList()> desktopPrograms;
    };

    // The user's desktop values file and real processes.
    LinuxDesktop();
    // Another values file, command runner and probes (the runner must outlive this object).
    LinuxDesktop(const QString &valuesFile, CommandRunner &runner, Probes probes = {});
    ~LinuxDesktop() override;

    QSize screenSize() override;
    QList<Monitor> monitors() override;
    void watchMonitors(std::function<void()> changed) override;
    bool isActiveDesktopOn() override;
    void writeDesktopValue(const QString &name, const QString &value) override;
    void sendWallpaperChange() override;
    void setShellWallpaper(const QString &path) override;
    void keepShellWallpaper(const QString &path) override;

    const DesktopValues &values() const { return m_values; }
    // Waits until the changes asked for so far are done, at most timeoutMs; true when they are.
    bool waitForChanges(int timeoutMs);

    // A change may run its tools this long before the rest of its tools are skipped.
    static constexpr int ChangeBudgetMs = 8000;
    // How often the desktop programs are looked for once a picture was shown.
    static constexpr int WatchIntervalMs = 1000;

private:
    // A picture as shown: its file, the picture read from it (read again when null), the monitors
    // then and their own bitmaps.
    struct Shown
    {
        QString path;
        QImage picture;
        QList<Monitor> monitors;
        QList<MonitorPicture> pictures;
        x11::SizedPictures own;
    };
    // On the queue's thread: the change that shows the picture.
    void applyShellWallpaper(Shown shown);
    // On the queue's thread, when idle: the change that shows the last file again when a desktop
    // program appeared since the last look.
    std::function<void()> watchDesktopPrograms();
    QStringList desktopPrograms();

    DesktopValues m_values;
    std::unique_ptr<ProcessRunner> m_ownRunner;
    CommandRunner &m_runner;
    Probes m_probes;
    // Named by keepShellWallpaper, with the programs there then; taken by the queue's thread.
    std::mutex m_keptMutex;
    QString m_keptPath;
    QStringList m_keptPrograms;
    // Used on the queue's thread only.
    Shown m_last;
    QStringList m_lastPrograms;
    std::unique_ptr<WallpaperQueue> m_queue;
    // Holds the connections to the application's screen signals.
    std::unique_ptr<QObject> m_monitorWatch;
};

} // namespace tockel
