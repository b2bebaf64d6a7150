// The framework timer: on/off, intervals that never fire, restarts, and the error guard.
#include "platform/Error.h"
#include "platform/TTimer.h"
#include "tests/support/Fakes.h"

#include <QElapsedTimer>
#include <QTest>

using tockel::TTimer;
using namespace tockel::test;

// Tests TTimer through its onTimer callback, setInterval, setEnabled, enabled and isCounting. Each
// test builds a timer, installs a lambda that records ticks, and waits with QTest's wait and QTRY
// macros so the event loop runs and the timer can fire.
class TestTTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firesPeriodicallyAndNeverEarly();
    void silentIntervals_data();
    void silentIntervals();
    void newIntervalRestartsThePeriod();
    void switchingOffAndOnInsideTheHandler();
    void handlerErrorsReachTheErrorBox();
};

void TestTTimer::firesPeriodicallyAndNeverEarly()
{
    TTimer timer;
    QList<qint64> ticks;
    QElapsedTimer clock;
    timer.onTimer = [&] { ticks << clock.elapsed(); };
    clock.start();
    timer.setInterval(40);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 3, 5000);
    // Tick i, counting from 0, must come at least 40·(i+1) ms after start; for example, the third
    // tick no sooner than 120 ms.
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(ticks.at(i) >= 40 * (i + 1), "a tick came early");
}

void TestTTimer::silentIntervals_data()
{
    QTest::addColumn<qint64>("interval");
    QTest::addRow("zero") << qint64(0);
    QTest::addRow("negative") << qint64(-1000);
    QTest::addRow("over 32 bits") << TTimer::MaxInterval + 1;
}

void TestTTimer::silentIntervals()
{
    QFETCH(qint64, interval);
    TTimer timer;
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setInterval(interval);
    // Such an interval leaves the timer enabled but not counting, so enabled() and isCounting()
    // differ here.
    QVERIFY(timer.enabled());
    QVERIFY(!timer.isCounting());
    QTest::qWait(150);
    QCOMPARE(ticks, 0);
    // The longest interval that fits is counted (in parts, past what one Qt timer holds).
    timer.setInterval(TTimer::MaxInterval);
    QVERIFY(timer.isCounting());
}

void TestTTimer::newIntervalRestartsThePeriod()
{
    TTimer timer;
    int ticks = 0;
    timer.onTimer = [&] { ++ticks; };
    timer.setInterval(60000);
    // The 30 ms interval replaces the 60 s one, so a tick within the 5 s timeout shows the long
    // period was dropped.
    timer.setInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
    timer.setEnabled(false);
    const int stopped = ticks;
    // Waiting more than three 30 ms periods after disabling shows that no tick is still pending.
    QTest::qWait(100);
    QCOMPARE(ticks, stopped);
}

// The due check's pattern: off while its handler runs, on again after it.
void TestTTimer::switchingOffAndOnInsideTheHandler()
{
    TTimer timer;
    int ticks = 0;
    timer.onTimer = [&] {
        timer.setEnabled(false);
        ++ticks;
        timer.setEnabled(true);
    };
    timer.setInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
    // The handler's last call re-enabled the timer, so it is counting again.
    QVERIFY(timer.isCounting());
}

void TestTTimer::handlerErrorsReachTheErrorBox()
{
    FakeSeams seams;
    TTimer timer;
    timer.onTimer = [&] {
        // Disabling before the throw stops further ticks, so exactly one message reaches
        // seams.messages.shown.
        timer.setEnabled(false);
        throw tockel::Error(QStringLiteral("boom"));
    };
    timer.setInterval(20);
    QTRY_COMPARE_WITH_TIMEOUT(seams.messages.shown.size(), 1, 5000);
    QCOMPARE(seams.messages.shown.at(0).text, QStringLiteral("boom"));
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
}

QTEST_GUILESS_MAIN(TestTTimer)
#include "test_ttimer.moc"
