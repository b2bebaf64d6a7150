// The desktop on Linux: the primary screen's size, the desktop-program test, the user's desktop
// values with the change notice that paints the X11 root window, and the desktop program's own
// wallpaper setting. Changes of the picture run on a thread of their own (WallpaperQueue), so that
// no desktop tool can hold up the caller.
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

    const DesktopValues &values() const { return m_values; }
    // Waits until the changes asked for so far are done, at most timeoutMs; true when they are.
    bool waitForChanges(int timeoutMs);

    // A change may run its tools this long before the rest of its tools are skipped.
    static constexpr int ChangeBudgetMs = 8000;

private:
    DesktopValues m_values;
    std::unique_ptr<ProcessRunner> m_ownRunner;
    CommandRunner &m_runner;
    Probes m_probes;
    std::unique_ptr<WallpaperQueue> m_queue;
    // Holds the connections to the application's screen signals.
    std::unique_ptr<QObject> m_monitorWatch;
};

} // namespace tockel
