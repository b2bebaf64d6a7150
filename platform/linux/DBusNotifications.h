// Notifications through org.freedesktop.Notifications on the session bus, with the program's icon
// and a default action. Calls are asynchronous; a missing service is said once in the log.
#pragma once

#include "platform/Notifications.h"

#include <QImage>
#include <QSet>
#include <functional>

namespace tockel {

class DBusNotifications final : public Notifications
{
    Q_OBJECT
public:
    // icon is an icon name of the theme or a file path; desktopEntry the desktop entry's name.
    // image, when not null, goes with each notification as its picture (for a program whose
    // icon is not installed in the theme).
    DBusNotifications(const QString &icon, const QString &desktopEntry, const QImage &image = {},
        QObject *parent = nullptr);
    // The same with the picture made at the first notification, not at start-up.
    DBusNotifications(const QString &icon, const QString &desktopEntry,
        std::function<QImage()> image, QObject *parent = nullptr);

    void notify(const QString &summary, const QString &body) override;

private Q_SLOTS:
    void actionInvoked(uint id, const QString &key);
    void notificationClosed(uint id, uint reason);

private:
    QString m_icon;
    QString m_desktopEntry;
    std::function<QImage()> m_makeImage;
    QImage m_image;
    QSet<uint> m_ids; // this program's notifications still open
    bool m_failureNoted = false;
    bool m_connected = false;
};

} // namespace tockel
