// The tray host on Linux, watched without asking Qt: a StatusNotifier watcher on the session bus
// with a registered host, and on X11 the owner of the _NET_SYSTEM_TRAY_S<screen> selection.
#pragma once

#include "platform/TrayHost.h"

#include <memory>

class QTimer;

namespace tockel {

class LinuxTrayHost final : public TrayHost
{
    Q_OBJECT
public:
    explicit LinuxTrayHost(QObject *parent = nullptr);
    ~LinuxTrayHost() override;

    Kind current() override;
    void setWatching(bool on) override;

private Q_SLOTS:
    // The watcher appeared, went, or its hosts changed.
    void busChanged();

private:
    class XTray;

    void poll();
    void askBus();
    void settle();
    Kind kindOf() const;

    QTimer *m_poll = nullptr;
    std::unique_ptr<XTray> m_xtray;
    bool m_watching = false;
    bool m_connected = false;
    bool m_xembed = false;
    bool m_statusNotifier = false;
    bool m_asking = false;
    bool m_askAgain = false;
    Kind m_last = Kind::None;
};

} // namespace tockel
