// The desktop's notifications over D-Bus, against a notification service of the test's own on a
// private session bus: what Notify carries, the default action, and a bus without the service.
#include "platform/linux/DBusNotifications.h"
#include "tests/support/LogCapture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tockel;
using namespace tockel::test;

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// A round trip to the bus: every message the bus sent before its answer has arrived, and is
// handled by the events processed after it.
void settle()
{
    QDBusConnection::sessionBus().interface()->isServiceRegistered(Service);
    QCoreApplication::processEvents();
}

// A python3 with the D-Bus and GLib bindings (the system's, when another one comes first).
QString pythonWithDbus()
{
    for (const QString &candidate :
        { QStringLiteral("python3"), QStringLiteral("/usr/bin/python3") }) {
        QProcess probe;
        probe.start(candidate, { QStringLiteral("-c"), QStringLiteral("import dbus, gi") });
        if (probe.waitForFinished() && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void noServiceIsSaidOnce();
    void notifyCarriesTheReminderAndItsDefaultAction();

private:
    QProcess m_bus;
    QProcess m_service;
    QTemporaryDir m_dir;
};

void TestNotifications::initTestCase()
{
    // A private bus that starts no services on demand: the test never reaches a notification
    // service installed on the machine.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path())
        + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
          "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
          "</busconfig>\n");
    file.close();
    m_bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is needed");
    QTRY_VERIFY(m_bus.canReadLine());
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestNotifications::cleanupTestCase()
{
    for (QProcess *process : { &m_service, &m_bus }) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished();
        }
    }
}

void TestNotifications::noServiceIsSaidOnce()
{
    LogCapture log;
    DBusNotifications notifications(QStringLiteral("org.tockel.Tockel"), QString());
    notifications.notify(QStringLiteral("a"), QStringLiteral("b"));
    QTRY_COMPARE(log.of("tockel.desktop").size(), 1);
    QVERIFY2(log.of("tockel.desktop").at(0).contains(QStringLiteral("notifications")),
        qPrintable(log.of("tockel.desktop").at(0)));
    notifications.notify(QStringLiteral("c"), QStringLiteral("d"));
    settle();
    QCOMPARE(log.of("tockel.desktop").size(), 1);
}

void TestNotifications::notifyCarriesTheReminderAndItsDefaultAction()
{
    const QString record = m_dir.filePath(QStringLiteral("notify.jsonl"));
    const QString python = pythonWithDbus();
    QVERIFY2(!python.isEmpty(), "python3 with dbus and gi is needed");
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(python, { QStringLiteral(TOCKEL_NOTIFY_SERVICE), record });
    QVERIFY(m_service.waitForStarted());
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(Service));

    LogCapture log;
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    DBusNotifications notifications(
        QStringLiteral("org.tockel.Tockel"), QStringLiteral("org.tockel.Tockel"), picture);
    QSignalSpy activated(&notifications, &Notifications::activated);
    notifications.notify(QStringLiteral("tea (snoozed)"), QStringLiteral("milk & <sugar>"));
    QByteArray line;
    QTRY_VERIFY([&] {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        line = file.readLine();
        return !line.isEmpty();
    }());
    const QJsonObject call = QJsonDocument::fromJson(line).object();
    QCOMPARE(call.value(QStringLiteral("app")).toString(), QStringLiteral("Tockel"));
    QCOMPARE(call.value(QStringLiteral("icon")).toString(), QStringLiteral("org.tockel.Tockel"));
    QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("tea (snoozed)"));
    // The body is read as markup by the service: the user's text arrives escaped.
    QCOMPARE(
        call.value(QStringLiteral("body")).toString(), QStringLiteral("milk &amp; &lt;sugar&gt;"));
    QCOMPARE(call.value(QStringLiteral("actions")).toVariant().toStringList().value(0),
        QStringLiteral("default"));
    QCOMPARE(call.value(QStringLiteral("hints")).toObject().value(QStringLiteral("desktop-entry")),
        QStringLiteral("org.tockel.Tockel"));
    // The picture as RGBA rows: width, height, stride, alpha, bits per sample, channels, size.
    QCOMPARE(call.value(QStringLiteral("image")).toVariant().toList(),
        (QVariantList { 3, 2, 12, true, 8, 4, 24 }));
    const uint id = uint(call.value(QStringLiteral("id")).toInt());
    settle();

    // Another program's notification clicked: nothing; ours: the box comes to the front.
    const auto invoke = [](uint which) {
        QDBusMessage message = QDBusMessage::createMethodCall(Service, Path,
            QStringLiteral("org.tockel.TestNotifications"), QStringLiteral("InvokeDefault"));
        message << which;
        QDBusConnection::sessionBus().call(message);
    };
    invoke(id + 100);
    invoke(id);
    QTRY_COMPARE(activated.size(), 1);
    settle();
    QCOMPARE(activated.size(), 1);
    QVERIFY(log.of("tockel.desktop").isEmpty());
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"
