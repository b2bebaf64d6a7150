// The tray host watcher on a private session bus and the test's X display: an X11 tray is the
// owner of _NET_SYSTEM_TRAY_S<screen>; a StatusNotifier host is a watcher on the bus that says a
// host is registered. Both kinds there: the StatusNotifier one, as Qt would choose.
#include "platform/linux/LinuxTrayHost.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

using Kind = tockel::TrayHost::Kind;

namespace {

// A session bus of the test's own, started before Qt looks for one.
class PrivateBus
{
public:
    PrivateBus()
    {
        FILE *out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        char line[512] = {};
        if (out && fgets(line, sizeof line, out)) {
            address = QString::fromLocal8Bit(line).trimmed();
            if (fgets(line, sizeof line, out))
                pid = std::atoi(line);
        }
        if (out)
            pclose(out);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    }
    ~PrivateBus()
    {
        if (pid > 0)
            kill(pid, SIGTERM);
    }
    QString address;
    pid_t pid = 0;
};

PrivateBus *privateBus = nullptr;

// The watcher a StatusNotifier host runs, with its property and signals.
class FakeWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    std::atomic<bool> host { false };
    // How long the watcher takes to answer, as a kded5 busy loading its modules does.
    std::atomic<int> delayMs { 0 };
    bool hostRegistered() const
    {
        QThread::msleep(delayMs);
        return host;
    }

Q_SIGNALS:
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

// The watcher's side of the bus, in a thread of its own, so that it answers while the test's
// thread waits for it.
class WatcherSide : public QObject
{
    Q_OBJECT
public:
    WatcherSide()
    {
        moveToThread(&m_thread);
        m_thread.start();
    }
    ~WatcherSide() override
    {
        run([this] {
            delete m_watcher;
            QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
        });
        m_thread.quit();
        m_thread.wait();
    }

    // The watcher appears on the bus, with or without a registered host.
    void appear(bool host)
    {
        run([this, host] {
            QDBusConnection bus
                = QDBusConnection::connectToBus(privateBus->address, QStringLiteral("watcher"));
            m_watcher = new FakeWatcher;
            m_watcher->host = host;
            bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals);
            bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        });
    }
    // A host registers with the watcher or leaves it.
    void setHost(bool host)
    {
        run([this, host] {
            m_watcher->host = host;
            if (host)
                Q_EMIT m_watcher->StatusNotifierHostRegistered();
            else
                Q_EMIT m_watcher->StatusNotifierHostUnregistered();
        });
    }
    void setDelay(int ms)
    {
        run([this, ms] { m_watcher->delayMs = ms; });
    }
    void vanish()
    {
        run([this] {
            QDBusConnection bus(QStringLiteral("watcher"));
            bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            delete m_watcher;
            m_watcher = nullptr;
        });
    }

private:
    template <class F> void run(F f)
    {
        QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    FakeWatcher *m_watcher = nullptr;
};

// An X11 tray: the owner of the tray selection of the default screen.
class XTrayOwner
{
public:
    XTrayOwner()
    {
        int screen = 0;
        m_c = xcb_connect(nullptr, &screen);
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, it.data->root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(name.size()), name.c_str()), nullptr);
        xcb_set_selection_owner(m_c, m_window, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    // Closing the connection gives the selection up, as a panel that quits.
    ~XTrayOwner() { xcb_disconnect(m_c); }
    XTrayOwner(const XTrayOwner &) = delete;
    XTrayOwner &operator=(const XTrayOwner &) = delete;

private:
    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
};

} // namespace

class TestTrayHost : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void currentKind_data();
    void currentKind();
    void watchingFollowsTheHosts();
    void noSignalsWhenNotWatching();
    void askingKeepsTheAnnouncement();
    void busyWatcher_data();
    void busyWatcher();
};

void TestTrayHost::initTestCase()
{
    QVERIFY2(!privateBus->address.isEmpty(), "dbus-daemon did not start");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TestTrayHost::currentKind_data()
{
    QTest::addColumn<bool>("xtray");
    QTest::addColumn<int>("watcher"); // 0 none, 1 without a host, 2 with a host
    QTest::addColumn<Kind>("kind");
    QTest::addRow("nothing") << false << 0 << Kind::None;
    QTest::addRow("x11 tray") << true << 0 << Kind::XEmbed;
    QTest::addRow("watcher without host") << false << 1 << Kind::None;
    QTest::addRow("watcher with host") << false << 2 << Kind::StatusNotifier;
    QTest::addRow("x11 tray, watcher without host") << true << 1 << Kind::XEmbed;
    QTest::addRow("both") << true << 2 << Kind::StatusNotifier;
}

void TestTrayHost::currentKind()
{
    QFETCH(bool, xtray);
    QFETCH(int, watcher);
    QFETCH(Kind, kind);
    std::unique_ptr<XTrayOwner> tray;
    if (xtray)
        tray = std::make_unique<XTrayOwner>();
    WatcherSide side;
    if (watcher > 0)
        side.appear(watcher == 2);
    tockel::LinuxTrayHost host;
    QCOMPARE(host.current(), kind);
    if (watcher > 0)
        side.vanish();
}

void TestTrayHost::watchingFollowsTheHosts()
{
    tockel::LinuxTrayHost host;
    QSignalSpy spy(&host, &tockel::TrayHost::changed);
    // The kind last announced; each announcement differs from the one before.
    auto last = [&spy] {
        for (int i = 1; i < spy.count(); ++i) {
            if (spy.at(i).at(0) == spy.at(i - 1).at(0))
                return QStringLiteral("repeated");
        }
        return spy.isEmpty() ? QStringLiteral("nothing")
                             : QString::fromLatin1(QMetaEnum::fromType<Kind>().valueToKey(
                                 int(spy.last().at(0).value<Kind>())));
    };
    host.setWatching(true);
    QTest::qWait(300);
    QCOMPARE(last(), QStringLiteral("nothing"));

    auto tray = std::make_unique<XTrayOwner>();
    QTRY_COMPARE(last(), QStringLiteral("XEmbed"));

    WatcherSide side;
    side.appear(false);
    side.setHost(true);
    QTRY_COMPARE(last(), QStringLiteral("StatusNotifier"));

    tray.reset();
    side.setHost(false);
    QTRY_COMPARE(last(), QStringLiteral("None"));

    // A watcher that restarts with its host (a panel restart), then goes.
    side.vanish();
    side.appear(true);
    QTRY_COMPARE(last(), QStringLiteral("StatusNotifier"));
    side.vanish();
    QTRY_COMPARE(last(), QStringLiteral("None"));
}

void TestTrayHost::noSignalsWhenNotWatching()
{
    tockel::LinuxTrayHost host;
    QSignalSpy spy(&host, &tockel::TrayHost::changed);
    host.setWatching(true);
    host.setWatching(false);
    XTrayOwner tray;
    WatcherSide side;
    side.appear(true);
    QTest::qWait(1500);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(host.current(), Kind::StatusNotifier);
    side.vanish();
}

// Someone asks while the host is just arriving: those who watch still hear of it.
void TestTrayHost::askingKeepsTheAnnouncement()
{
    tockel::LinuxTrayHost host;
    QSignalSpy spy(&host, &tockel::TrayHost::changed);
    host.setWatching(true);
    QTest::qWait(300);
    WatcherSide side;
    side.appear(true);
    QCOMPARE(host.current(), Kind::StatusNotifier);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).value<Kind>(), Kind::StatusNotifier);
    side.vanish();
}

void TestTrayHost::busyWatcher_data()
{
    QTest::addColumn<bool>("answeredBefore");
    QTest::addColumn<Kind>("kind");
    // The host it said it had while watched stays; a watcher never heard from is no host.
    QTest::addRow("answered before") << true << Kind::StatusNotifier;
    QTest::addRow("never answered") << false << Kind::None;
}

void TestTrayHost::busyWatcher()
{
    QFETCH(bool, answeredBefore);
    QFETCH(Kind, kind);
    WatcherSide side;
    side.appear(true);
    tockel::LinuxTrayHost host;
    QSignalSpy spy(&host, &tockel::TrayHost::changed);
    if (answeredBefore) {
        host.setWatching(true);
        QTRY_COMPARE(spy.count(), 1);
    }
    side.setDelay(1500);
    if (answeredBefore) {
        // Watching goes on through a few unanswered questions without a change.
        QTest::qWait(2500);
        QCOMPARE(spy.count(), 1);
        host.setWatching(false);
    }
    QCOMPARE(host.current(), kind);
    side.setDelay(0);
    side.vanish();
}

int main(int argc, char **argv)
{
    PrivateBus bus;
    privateBus = &bus;
    QApplication app(argc, argv);
    TestTrayHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_trayhost_x11.moc"
