// The main window stays live while a picture renders: the tray's left button opens today's list,
// the due-reminder check runs and a rotation tick is dropped, all inside the wallpaper change,
// whose steps after the rendering (recording, applying) still come in order.
#include "app/TheGlobal.h"
#include "app/test.h"
#include "core/Data.h"
#include "forms/Unit1.h"
#include "tests/support/Fakes.h"
#include "tests/support/MalformedPictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>

using namespace tockel::test;

class TestRenderLive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trayAndTimersAnswerDuringARendering();
    void loopRunsThroughoutARendering_data();
    void loopRunsThroughoutARendering();
    // Last: the exit it tests ends every event loop of this process from then on.
    void exitDuringARenderingStopsIt();
};

void TestRenderLive::trayAndTimersAnswerDuringARendering()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = app.writeFile(QStringLiteral("WallPaper/large.bmp"), QByteArray());
    // 48 megapixels of zeros: long enough to render for the loop to be seen at work in it.
    QVERIFY(writeSparse(picture, bmpHeader(8000, 6000, 24), bmpFileSize(8000, 6000, 24)));
    // A reminder due now, with a small picture of its own: its rendering waits for the large one.
    const QString reminderPicture
        = app.writeFile(QStringLiteral("reminder.bmp"), bmpBytes(quadrants(60, 40)));
    app.exec(QStringLiteral("insert into Everyday(Title,Task,AlarmTime,voice,picture) "
                            "values('t','k','2020-01-01 14:30:00','','%1')")
                 .arg(reminderPicture));
    TForm1 form;

    bool rendering = false;
    QStringList seenWhileRendering;
    // Today's list, opened by the left button, closes as soon as it shows.
    std::function<void()> closeList = [&] {
        if (!Form2) {
            QTimer::singleShot(5, closeList);
            return;
        }
        if (rendering)
            seenWhileRendering << QStringLiteral("list");
        Form2->reject();
        if (QPropertyAnimation *animation = Form2->hideAnimation())
            animation->setCurrentTime(animation->duration());
    };
    seams.messages.whileOpen = [&](const tockel::MessageRequest &request) {
        if (rendering)
            seenWhileRendering << request.text;
    };
    // The first events handled once the change has begun: they come from the loop that waits for
    // the rendering, or, were the rendering on this thread, only after it.
    QTimer::singleShot(0, &form, [&] {
        seenWhileRendering << (rendering ? QStringLiteral("loop") : QStringLiteral("late"));
        QTimer::singleShot(5, closeList);
        form.WMTrayNotify(QSystemTrayIcon::Trigger);
        form.Timer2Timer(); // dropped: a change is under way
        form.Timer3Timer(); // the due-reminder check runs
    });
    // The event loop's worst gap during the rendering, for the record.
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!rendering)
            return;
        worstGap = std::max(worstGap, sinceTick.restart());
        ++ticks;
    });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    ticker.start();
    rendering = true;
    form.ActionWallPaperExecute();
    rendering = false;
    qInfo("change took %lld ms; %d ticks of 10 ms meanwhile, the longest gap %lld ms",
        total.elapsed(), ticks, worstGap);

    QCOMPARE(seenWhileRendering,
        (QStringList { QStringLiteral("loop"), QStringLiteral("list"), QStringLiteral("t\rk") }));
    QVERIFY(ticks > 0);
    // One change: the dropped tick recorded nothing. The reminder's picture, rendered inside the
    // change, was recorded and applied first; then the change's own, which tmp.bmp holds at the
    // end.
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp order by rowid")),
        (QList<QStringList> { { reminderPicture }, { picture } }));
    const QString rendered = app.path(QStringLiteral("tmp.bmp"));
    const QStringList oneWallpaper { QStringLiteral("write(TileWallPaper=0)"),
        QStringLiteral("write(WallPaper=%1)").arg(rendered),
        QStringLiteral("write(WallPaperStyle=0)"), QStringLiteral("change()") };
    QCOMPARE(seams.desktop.calls, oneWallpaper + oneWallpaper);
    QCOMPARE(QImage(rendered, "BMP").size(), QSize(1024, 768));
    QCOMPARE(LastWallpaperDay, QStringLiteral("2024-3-5"));
}

void TestRenderLive::loopRunsThroughoutARendering_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<quint64>("size");
    QTest::addRow("bitmap of 48 megapixels")
        << "large.bmp" << bmpHeader(8000, 6000, 24) << bmpFileSize(8000, 6000, 24);
    const QByteArray jpeg = SyntheticJpeg::make(6000, 4000, 10);
    QTest::addRow("progressive JPEG of 24 megapixels")
        << "large.jpg" << jpeg << quint64(jpeg.size());
}

// Only the rendering and a 10 ms timer: every tick comes while the change waits, and the longest
// gap between two is what the rendering costs the loop.
void TestRenderLive::loopRunsThroughoutARendering()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(quint64, size);
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = app.writeFile(QStringLiteral("WallPaper/") + name, QByteArray());
    QVERIFY(writeSparse(picture, head, size));
    TForm1 form;
    QElapsedTimer sinceTick;
    qint64 worstGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worstGap = std::max(worstGap, sinceTick.restart());
        ++ticks;
    });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    ticker.start();
    form.ActionWallPaperExecute();
    ticker.stop();
    qInfo("change took %lld ms; %d ticks of 10 ms meanwhile, the longest gap %lld ms",
        total.elapsed(), ticks, worstGap);
    QVERIFY(ticks > 0);
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { picture } });
    QCOMPARE(seams.desktop.calls.size(), 4);
}

void TestRenderLive::exitDuringARenderingStopsIt()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString picture = app.writeFile(QStringLiteral("WallPaper/large.bmp"), QByteArray());
    QVERIFY(writeSparse(picture, bmpHeader(8000, 6000, 24), bmpFileSize(8000, 6000, 24)));
    TForm1 form;
    QTimer::singleShot(0, &form, [&form] { form.ActionExitExecute(); });
    form.ActionWallPaperExecute();
    QVERIFY(form.exiting());
    // Stopped before its end: nothing written, recorded or applied, no temporary file left.
    QVERIFY(app.rows(QStringLiteral("select filename from HveApp")).isEmpty());
    QVERIFY(seams.desktop.calls.isEmpty());
    QCOMPARE(QDir(app.folder()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("DB1.MDB") });
}

QTEST_MAIN(TestRenderLive)
#include "test_render_live.moc"
