// The desktop on Linux: the primary screen's size, the desktop-program test, the user's desktop
// values with the change notice that paints the X11 root window, and the desktop program's own
// wallpaper setting.
#pragma once

#include "platform/Desktop.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/DesktopValues.h"

#include <memory>

namespace tockel {

class LinuxDesktop final : public Desktop
{
public:
    // The user's desktop values file and real processes.
    LinuxDesktop();
    // Another values file and command runner (the runner must outlive this object).
    LinuxDesktop(const QString &valuesFile, CommandRunner &runner);
    ~LinuxDesktop() override;

    QSize screenSize() override;
    bool isActiveDesktopOn() override;
    void writeDesktopValue(const QString &name, const QString &value) override;
    void sendWallpaperChange() override;
    void setShellWallpaper(const QString &path) override;

    const DesktopValues &values() const { return m_values; }

private:
    DesktopValues m_values;
    std::unique_ptr<ProcessRunner> m_ownRunner;
    CommandRunner &m_runner;
};

} // namespace tockel
