#include "platform/linux/LinuxTrayHost.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tockel {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// How often the X11 selection is looked at, and the bus asked again, while watching.
constexpr int pollInterval = 500;
// A watcher that does not answer within this time counts as no host.
constexpr int busTimeout = 1000;

QDBusMessage hostQuestion()
{
    QDBusMessage message = QDBusMessage::createMethodCall(watcherService, watcherPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    return message;
}

bool hostAnswer(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

enum class Answer { No, Yes, Late };

// True when the watcher's name has an owner that did not answer in time (a busy kded5 at login).
bool lateReply(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply");
}

// Asked as Qt asks when it makes the icon, so that both agree on the kind: Qt reads the property
// through the watcher's introspection data, so a watcher that does not list it has no host for Qt.
Answer hostRegisteredForQt(const QDBusConnection &bus)
{
    const QDBusMessage introspect = QDBusMessage::createMethodCall(watcherService, watcherPath,
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    const QDBusMessage xml = bus.call(introspect, QDBus::Block, busTimeout);
    if (lateReply(xml))
        return Answer::Late;
    if (xml.type() != QDBusMessage::ReplyMessage || xml.arguments().isEmpty()
        || !xml.arguments().constFirst().toString().contains(
            QLatin1String("IsStatusNotifierHostRegistered")))
        return Answer::No;
    const QDBusMessage reply = bus.call(hostQuestion(), QDBus::Block, busTimeout);
    if (lateReply(reply))
        return Answer::Late;
    return hostAnswer(reply) ? Answer::Yes : Answer::No;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

// A connection of its own to the X server, so that Qt's connection sees no request of ours.
class LinuxTrayHost::XTray
{
public:
    XTray()
    {
        int screen = 0;
        m_c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(m_c)) {
            qCWarning(lcTray, "the X11 tray cannot be looked for: no connection to the X server");
            return;
        }
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        if (reply) {
            m_atom = reply->atom;
            std::free(reply);
        }
    }
    ~XTray() { xcb_disconnect(m_c); }
    XTray(const XTray &) = delete;
    XTray &operator=(const XTray &) = delete;

    bool owned() const
    {
        if (m_atom == XCB_ATOM_NONE || xcb_connection_has_error(m_c))
            return false;
        xcb_get_selection_owner_reply_t *reply
            = xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_atom), nullptr);
        const bool owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
        return owned;
    }

private:
    xcb_connection_t *m_c = nullptr;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
};

LinuxTrayHost::LinuxTrayHost(QObject *parent)
    : TrayHost(parent)
{
    m_poll = new QTimer(this);
    m_poll->setInterval(pollInterval);
    connect(m_poll, &QTimer::timeout, this, &LinuxTrayHost::poll);
}

LinuxTrayHost::~LinuxTrayHost() = default;

// Asked afresh and answered only: what watching has announced stays as it was, so that a host
// found here is still announced to those who watch.
TrayHost::Kind LinuxTrayHost::current()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        const Answer answer = hostRegisteredForQt(bus);
        // A watcher too busy to answer now keeps the host it last said it had.
        if (answer == Answer::Yes || (answer == Answer::Late && m_statusNotifier))
            return Kind::StatusNotifier;
        if (answer == Answer::Late)
            qCInfo(lcTray, "the StatusNotifier watcher did not answer within %d ms", busTimeout);
    }
    if (!onX11())
        return Kind::None;
    if (!m_xtray)
        m_xtray = std::make_unique<XTray>();
    const bool owned = m_xtray->owned();
    if (!m_watching)
        m_xtray.reset();
    return owned ? Kind::XEmbed : Kind::None;
}

void LinuxTrayHost::setWatching(bool on)
{
    if (on == m_watching)
        return;
    m_watching = on;
    if (!on) {
        m_poll->stop();
        m_xtray.reset();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        qCInfo(lcTray, "no session bus (%s): only an X11 tray can be found",
            qUtf8Printable(bus.lastError().message()));
    if (bus.isConnected() && !m_connected) {
        m_connected = true;
        auto *services = new QDBusServiceWatcher(
            watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(
            services, &QDBusServiceWatcher::serviceOwnerChanged, this, &LinuxTrayHost::busChanged);
        bus.connect(QString(), watcherPath, watcherInterface,
            QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(busChanged()));
        bus.connect(QString(), watcherPath, watcherInterface,
            QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(busChanged()));
    }
    m_poll->start();
    poll();
}

void LinuxTrayHost::busChanged()
{
    if (m_watching)
        askBus();
}

void LinuxTrayHost::poll()
{
    if (onX11()) {
        if (!m_xtray)
            m_xtray = std::make_unique<XTray>();
        m_xembed = m_xtray->owned();
    }
    askBus();
    settle();
}

// Asks the watcher, without waiting, whether a host is registered; one question at a time.
void LinuxTrayHost::askBus()
{
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    m_asking = true;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(hostQuestion(), busTimeout), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *done) {
        done->deleteLater();
        m_asking = false;
        if (done->isError())
            qCDebug(lcTray, "no StatusNotifier host: %s", qUtf8Printable(done->error().message()));
        // A watcher too busy to answer in time keeps the host it last said it had.
        if (!lateReply(done->reply()))
            m_statusNotifier = hostAnswer(done->reply());
        if (!m_watching)
            return;
        settle();
        if (m_askAgain) {
            m_askAgain = false;
            askBus();
        }
    });
}

void LinuxTrayHost::settle()
{
    const Kind kind = kindOf();
    if (kind == m_last)
        return;
    m_last = kind;
    qCInfo(lcTray, "tray host: %s",
        kind == Kind::StatusNotifier ? "StatusNotifier"
            : kind == Kind::XEmbed   ? "X11 system tray"
                                     : "none");
    if (m_watching)
        Q_EMIT changed(kind);
}

TrayHost::Kind LinuxTrayHost::kindOf() const
{
    if (m_statusNotifier)
        return Kind::StatusNotifier;
    return m_xembed ? Kind::XEmbed : Kind::None;
}

} // namespace tockel
