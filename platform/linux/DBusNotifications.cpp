/*
 * Shows notifications through the freedesktop Notify method on the session bus, without blocking.
 * On the first notify() with a bus, it subscribes to the ActionInvoked and NotificationClosed
 * signals. The ids returned in Notify's replies are kept in m_ids, so only this program's
 * notifications can trigger activated(). The picture is made once, converted to RGBA8888 and
 * marshalled as the image-data hint. A missing bus or a failed call is logged only once.
 */
#include "platform/linux/DBusNotifications.h"

#include "platform/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace tockel {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, bytes.
struct ImageData
{
    // operator<< sends fixed values for alpha, bits per sample and channels (true, 8, 4), which
    // match this format only.
    QImage image; // RGBA8888
};

} // namespace
} // namespace tockel

// Lets QVariant hold the struct, so the hints map can carry it to the D-Bus marshaller.
Q_DECLARE_METATYPE(tockel::ImageData)

QDBusArgument &operator<<(QDBusArgument &argument, const tockel::ImageData &data)
{
    const QImage &image = data.image;
    argument.beginStructure();
    // Fields in the order the hint's (iiibiiay) signature needs; the byte array covers every row,
    // including any padding up to bytesPerLine.
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType needs both directions; this one reads nothing, because the struct is only
// ever sent.
const QDBusArgument &operator>>(const QDBusArgument &argument, tockel::ImageData &)
{
    return argument;
}

namespace tockel {

// Wraps the ready picture in a function, so both constructors use the same lazy path in notify().
DBusNotifications::DBusNotifications(
    const QString &icon, const QString &desktopEntry, const QImage &image, QObject *parent)
    : DBusNotifications(
        icon, desktopEntry, [image] { return image; }, parent)
{
}

DBusNotifications::DBusNotifications(const QString &icon, const QString &desktopEntry,
    std::function<QImage()> image, QObject *parent)
    : Notifications(parent)
    , m_icon(icon)
    , m_desktopEntry(desktopEntry)
    , m_makeImage(std::move(image))
{
    // Registered before any notification can put an ImageData into a message.
    qDBusRegisterMetaType<ImageData>();
}

void DBusNotifications::notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus the notification is dropped; the flag limits the warning to the first failure.
    if (!bus.isConnected()) {
        if (!m_failureNoted)
            qCWarning(lcDesktop,
                "reminders are not shown in the desktop's notifications: no "
                "session bus");
        m_failureNoted = true;
        return;
    }
    // Subscribes once, at the first notification that finds a bus, rather than in the constructor.
    if (!m_connected) {
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
            SLOT(actionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
            SLOT(notificationClosed(uint, uint)));
        m_connected = true;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // The factory runs at most once and is then cleared, so every later notification reuses
    // m_image; a null result means no image-data hint is sent.
    if (m_makeImage) {
        const QImage image = m_makeImage();
        m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888);
        m_makeImage = nullptr;
    }
    QVariantMap hints;
    if (!m_desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), m_desktopEntry);
    if (!m_image.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData { m_image }));
    // Kept in the notification list after it leaves the screen.
    hints.insert(QStringLiteral("resident"), true);
    // Urgency must be sent as a D-Bus byte; 1 is the normal level.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // Servers read the body as markup: the user's own text goes as plain text.
    call << QStringLiteral("Tockel") << uint(0) << m_icon << summary << body.toHtmlEscaped()
         << QStringList { QStringLiteral("default"), QStringLiteral("Show") } << hints << int(-1);
    // Without a service the bus answers at once with an error; a service that hangs is given up
    // after a few seconds, and the program goes on meanwhile.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher *finished) {
            // The watcher is freed after its single reply, whether that reply is a success or an
            // error.
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            if (reply.isError()) {
                if (!m_failureNoted)
                    qCWarning(lcDesktop,
                        "reminders are not shown in the desktop's notifications: %s",
                        qUtf8Printable(reply.error().message()));
                m_failureNoted = true;
                return;
            }
            // Stores the server's id so that actionInvoked() can recognise this program's
            // notifications.
            m_ids.insert(reply.value());
        });
}

void DBusNotifications::actionInvoked(uint id, const QString &key)
{
    // Ignores other programs' notifications and any action other than the default one.
    if (!m_ids.contains(id) || key != QLatin1String("default"))
        return;
    Q_EMIT activated();
}

void DBusNotifications::notificationClosed(uint id, uint)
{
    // Forgets the id whatever the close reason, so a later action on it is ignored.
    m_ids.remove(id);
}

} // namespace tockel
