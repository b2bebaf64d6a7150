// The framework timer: on/off, intervals that never fire, restarts, and the error guard.
#include "platform/Error.h"
#include "platform/TTimer.h"
#include "tests/support/Fakes.h"

#include "platform/MessageBoxes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

using tockel::TTimer;
using namespace tockel::test;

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
    void repeatingBoxesNeverNest_data();
    void repeatingBoxesNeverNest();
    void otherTimersTickInsideABox();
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
    timer.setInterval(30);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 1, 5000);
    timer.setEnabled(false);
    const int stopped = ticks;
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
    QVERIFY(timer.isCounting());
}

void TestTTimer::handlerErrorsReachTheErrorBox()
{
    FakeSeams seams;
    TTimer timer;
    timer.onTimer = [&] {
        timer.setEnabled(false);
        throw tockel::Error(QStringLiteral("boom"));
    };
    timer.setInterval(20);
    QTRY_COMPARE_WITH_TIMEOUT(seams.messages.shown.size(), 1, 5000);
    QCOMPARE(seams.messages.shown.at(0).text, QStringLiteral("boom"));
    QCOMPARE(seams.messages.shown.at(0).icon, tockel::MessageIcon::Critical);
}

namespace {

// A box that stays open for a while, running its own loop as a modal box does.
void keepOpen(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void TestTTimer::repeatingBoxesNeverNest_data()
{
    QTest::addColumn<bool>("throws");
    QTest::addRow("error escaping to the standard box") << true;
    QTest::addRow("box shown by the handler") << false;
}

// The same error on every tick, each box open longer than the interval: the ticks that fall while
// a box is open are dropped, so boxes come one after another, never one inside the other.
void TestTTimer::repeatingBoxesNeverNest()
{
    QFETCH(bool, throws);
    FakeSeams seams;
    int depth = 0;
    int deepest = 0;
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        deepest = std::max(deepest, ++depth);
        keepOpen(150);
        --depth;
    };
    TTimer timer;
    int runs = 0;
    timer.onTimer = [&] {
        ++runs;
        if (throws)
            throw tockel::Error(QStringLiteral("attempt to write a readonly database"));
        tockel::showMessage(QStringLiteral("attempt to write a readonly database"));
    };
    timer.setInterval(20);
    QTRY_VERIFY_WITH_TIMEOUT(seams.messages.shown.size() >= 4, 10000);
    timer.setEnabled(false);
    QTRY_COMPARE(depth, 0);
    QCOMPARE(deepest, 1);
    QCOMPARE(runs, seams.messages.shown.size());
    QVERIFY(!timer.inHandler());
    // After the boxes the timer goes on as before.
    timer.onTimer = [&] { ++runs; };
    const int before = runs;
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(runs > before, 5000);
}

// Only the timer whose handler is open waits: another timer keeps ticking inside its box.
void TestTTimer::otherTimersTickInsideABox()
{
    FakeSeams seams;
    TTimer other;
    int otherTicks = 0;
    int otherTicksInBox = 0;
    other.onTimer = [&] { ++otherTicks; };
    other.setInterval(20);
    seams.messages.whileOpen = [&](const tockel::MessageRequest &) {
        const int before = otherTicks;
        keepOpen(200);
        otherTicksInBox = otherTicks - before;
    };
    TTimer failing;
    failing.onTimer = [&] {
        failing.setEnabled(false);
        throw tockel::Error(QStringLiteral("boom"));
    };
    failing.setInterval(10);
    QTRY_COMPARE_WITH_TIMEOUT(seams.messages.shown.size(), 1, 5000);
    QVERIFY(otherTicksInBox >= 2);
}

QTEST_GUILESS_MAIN(TestTTimer)
#include "test_ttimer.moc"
