// The tray host: whether a program is there to show the notification icon, and of which kind.
// Qt picks its tray once per process, at the first icon, so the icon waits for a host.
#pragma once

#include <QObject>

namespace tockel {

class TrayHost : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        None,
        // An X11 system tray (XEmbed): it sends the icon the raw mouse buttons.
        XEmbed,
        // A StatusNotifier host on the session bus: it shows the item's exported menu or asks
        // for the item's own. Qt takes this one when both kinds are there.
        StatusNotifier,
    };
    Q_ENUM(Kind)

    using QObject::QObject;

    // The host there now, asked afresh.
    virtual Kind current() = 0;
    // Starts or stops watching; while watching, changed() follows the host's coming and going.
    virtual void setWatching(bool on) = 0;

Q_SIGNALS:
    void changed(tockel::TrayHost::Kind kind);
};

} // namespace tockel
