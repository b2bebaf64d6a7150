// RenderPicture: fitting to the screen, the written tmp.bmp, the history row, and every failure
// giving "false" without a message or a row.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "core/Picture.h"
#include "core/WallpaperRender.h"
#include "tests/support/Fakes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace tockel::test;

namespace {

// How badPictureGivesFalse turns a row's name into a path: Literal uses the name as it stands, or
// under the app folder if it has a slash; File writes the content there; Folder makes a directory;
// Pipe makes a FIFO.
enum PathKind { Literal, File, Folder, Pipe };

// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The filename of each HveApp row, in the order the query returns them; each successful rendering
// should add one.
QStringList history(AppFolderFixture &app)
{
    QStringList names;
    for (const QStringList &row : app.rows(QStringLiteral("select filename from HveApp")))
        names << row.value(0);
    return names;
}

// Hidden entries are included and names sorted, so any leftover, such as a dot-named temporary
// file, shows up in the string comparisons.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// Each test writes its picture with the PictureFiles helpers into a fresh app folder and calls
// RenderPicture or refitWallpaper, then inspects tmp.bmp, the HveApp history, the connection and
// the faked desktop and message box.
class TestRender : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fitsToScreen_data();
    void fitsToScreen();
    void badPictureGivesFalse_data();
    void badPictureGivesFalse();
    void refusedPictureIsLoggedWithItsReason_data();
    void refusedPictureIsLoggedWithItsReason();
    void apostropheInPathIsRecorded();
    void connectionThatCannotOpenGivesFalse();
    void failedStatementStillGivesTheFile();
    void connectionIsClosedAfterwards();
    void unwritableRenderedFileGivesFalse();
    void replacesRenderedFileWhole();
    void screenWithoutSizeGivesFalse();
    void monitorLayouts_data();
    void monitorLayouts();
    void monitorChangeFitsThePictureAgain();
};

void TestRender::fitsToScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("expected");
    // The 2000x1000 rows trace the aspect-kept shrink: 1024 / 2000 = 0.512, and 1000 x 0.512 =
    // 512, giving 1024x512 on the 1024x768 screen.
    const QSize xga(1024, 768);
    QTest::addRow("2000x1000 jpeg") << xga << "wide.jpg" << QSize(2000, 1000) << QSize(1024, 512);
    QTest::addRow("2000x1000 bmp") << xga << "wide.bmp" << QSize(2000, 1000) << QSize(1024, 512);
    // 800x600 and 1600x1200 have the screen's 4:3 shape, so both end exactly at 1024x768, one
    // enlarged and one shrunk.
    QTest::addRow("800x600 enlarged") << xga << "small.jpg" << QSize(800, 600) << xga;
    QTest::addRow("800x600 bmp enlarged") << xga << "small.bmp" << QSize(800, 600) << xga;
    QTest::addRow("1600x1200 shrunk") << xga << "big.JPG" << QSize(1600, 1200) << xga;
    QTest::addRow("640x400 stays") << xga << "film.bmp" << QSize(640, 400) << QSize(640, 400);
    QTest::addRow("640x480 on 1280x1024 stays")
        << QSize(1280, 1024) << "vga.Jpg" << QSize(640, 480) << QSize(640, 480);
    QTest::addRow(".jpg inside the name")
        << xga << "holiday.jpg.old" << QSize(2000, 1000) << QSize(1024, 512);
}

void TestRender::fitsToScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QFETCH(QSize, expected);
    FakeSeams seams;
    AppFolderFixture app;
    seams.desktop.screen = screen;
    const QImage image = quadrants(picture.width(), picture.height());
    // The encoder is chosen by whether the upper-cased name contains ".JPG", so "big.JPG",
    // "vga.Jpg" and "holiday.jpg.old" get JPEG bytes and the rest BMP.
    const QString path = app.writeFile(QStringLiteral("WallPaper/") + name,
        name.toUpper().contains(QStringLiteral(".JPG")) ? jpegBytes(image) : bmpBytes(image));

    // On success the result is the path of the written tmp.bmp.
    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));

    const QImage rendered(app.path(QStringLiteral("tmp.bmp")), "BMP");
    QCOMPARE(rendered.size(), expected);
    const int w = expected.width(), h = expected.height();
    // quadrants draws red top left, green top right, blue bottom left and white bottom right; each
    // is sampled at its quadrant's middle, with 12 of slack for JPEG loss and scaling.
    QVERIFY(near(rendered.pixel(w / 4, h / 4), qRgb(255, 0, 0), 12));
    QVERIFY(near(rendered.pixel(3 * w / 4, h / 4), qRgb(0, 255, 0), 12));
    QVERIFY(near(rendered.pixel(w / 4, 3 * h / 4), qRgb(0, 0, 255), 12));
    QVERIFY(near(rendered.pixel(3 * w / 4, 3 * h / 4), qRgb(255, 255, 255), 12));
    QCOMPARE(history(app), QStringList { path });
    // The connection opened to write the history must be closed again.
    QVERIFY(!DataModule1->ADOConnection1.connected());
    QVERIFY(seams.messages.shown.isEmpty());
    // RenderPicture only writes the bitmap; it must not set the wallpaper through the desktop.
    QVERIFY(seams.desktop.calls.isEmpty());
}

using Monitors = QList<tockel::Monitor>;
using SizesByFile = QMap<QString, QSize>;

void TestRender::monitorLayouts_data()
{
    // An empty monitor list stands for no monitors being reported, in which case the screen size
    // is used.
    QTest::addColumn<Monitors>("monitors");
    QTest::addColumn<SizesByFile>("expected"); // every bitmap in the folder, with its size

    const auto monitor = [](const char *name, int w, int h) {
        return tockel::Monitor { QString::fromLatin1(name), QSize(w, h), {} };
    };
    // The picture is 1600x1000: shrunk into a smaller monitor, kept at its size on a larger one.
    QTest::addRow("none told: the screen's size")
        << Monitors {} << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(1024, 640) } };
    // The 1600x1000 picture shrinks by 1024 / 1600 = 0.64 to 1024x640.
    QTest::addRow("one monitor") << Monitors { monitor("HDMI-1", 1024, 768) }
                                 << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(1024, 640) } };
    QTest::addRow("two of one size")
        << Monitors { monitor("HDMI-1", 1280, 800), monitor("DP-1", 1280, 800) }
        << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(1280, 800) } };
    // tmp.bmp fits the narrowest width and lowest height, here 1280x1024: 1280 / 1600 = 0.8 gives
    // 1280x800. The 1920x1080 monitor gets its own file, where the picture keeps 1600x1000; the
    // 1280x1024 one needs none, as it is the common size.
    QTest::addRow("two sizes") << Monitors { monitor("HDMI-1", 1920, 1080),
        monitor("DP-1", 1280, 1024) }
                               << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(1280, 800) },
                                      { QStringLiteral("tmp-1920x1080.bmp"), QSize(1600, 1000) } };
    // The common bitmap fits the narrowest width and the lowest height, from different monitors.
    QTest::addRow("portrait beside landscape")
        << Monitors { monitor("A", 1920, 1080), monitor("B", 1080, 1920) }
        << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(1080, 675) },
               { QStringLiteral("tmp-1920x1080.bmp"), QSize(1600, 1000) },
               { QStringLiteral("tmp-1080x1920.bmp"), QSize(1080, 675) } };
    // Common size 800x600: 800 / 1600 = 0.5 gives 800x500; the two 800x600 monitors share it, and
    // only the 2560x1440 one gets its own file.
    QTest::addRow("three, two of one size")
        << Monitors { monitor("A", 800, 600), monitor("B", 2560, 1440), monitor("C", 800, 600) }
        << SizesByFile { { QStringLiteral("tmp.bmp"), QSize(800, 500) },
               { QStringLiteral("tmp-2560x1440.bmp"), QSize(1600, 1000) } };
}

void TestRender::monitorLayouts()
{
    QFETCH(Monitors, monitors);
    QFETCH(SizesByFile, expected);
    FakeSeams seams;
    AppFolderFixture app;
    seams.desktop.monitorList = monitors;
    // A bitmap of a size no monitor has now, from an earlier layout.
    app.writeFile(QStringLiteral("tmp-640x480.bmp"), bmpBytes(quadrants(64, 48)));
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/wide.jpg"), jpegBytes(quadrants(1600, 1000)));

    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));

    SizesByFile found;
    // Every bitmap in the app folder is collected, so a stale or extra file fails the comparison.
    for (const QString &name : QDir(app.path(QString())).entryList({ QStringLiteral("*.bmp") }))
        found.insert(name, QImage(app.path(name), "BMP").size());
    QCOMPARE(found, expected);
    // Each bitmap is the whole picture: its corners hold the picture's four quadrants.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QImage rendered(app.path(it.key()), "BMP");
        const int w = rendered.width(), h = rendered.height();
        // The corner pixels hold red and white only if the bitmap shows the whole picture
        // uncropped; 24 of slack allows for scaling.
        QVERIFY2(near(rendered.pixel(2, 2), qRgb(255, 0, 0), 24), qPrintable(it.key()));
        QVERIFY2(near(rendered.pixel(w - 3, h - 3), qRgb(255, 255, 255), 24), qPrintable(it.key()));
    }
    // One rendering, one history row, whatever the monitors.
    QCOMPARE(history(app), QStringList { path });
}

// Shows refitting after monitor changes: which bitmaps are rewritten, kept or deleted, how the
// desktop is told, and that the history is not touched.
void TestRender::monitorChangeFitsThePictureAgain()
{
    FakeSeams seams;
    AppFolderFixture app;
    // With an active desktop the wallpaper is set through a "shell(...)" call; later it is
    // switched off to get "change()".
    seams.desktop.activeDesktop = true;
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/wide.jpg"), jpegBytes(quadrants(1600, 1000)));
    TCalendar calendar;
    QCOMPARE(calendar.RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));
    QCOMPARE(QImage(app.path(QStringLiteral("tmp.bmp")), "BMP").size(), QSize(1024, 640));

    // A smaller monitor joins: the common bitmap shrinks to it, the larger gets its own.
    seams.desktop.monitorList = { { QStringLiteral("HEADLESS-1"), QSize(1024, 768), {} },
        { QStringLiteral("HEADLESS-2"), QSize(640, 480), {} } };
    // Common size 640x480: 640 / 1600 = 0.4 gives 640x400, and the 1024x768 monitor gets its own
    // 1024x640.
    tockel::refitWallpaper(calendar);
    QCOMPARE(QImage(app.path(QStringLiteral("tmp.bmp")), "BMP").size(), QSize(640, 400));
    QCOMPARE(QImage(app.path(QStringLiteral("tmp-1024x768.bmp")), "BMP").size(), QSize(1024, 640));
    QCOMPARE(seams.desktop.calls,
        QStringList { QStringLiteral("shell(%1)").arg(app.path(QStringLiteral("tmp.bmp"))) });

    // A third, larger one: only its size is rendered; the bitmaps of unchanged sizes stay the
    // same files.
    const auto fileId = [&app](const char *name) {
        // The inode number identifies a file: a bitmap replaced by a new file gets a new inode,
        // one left alone keeps it.
        struct stat info;
        return ::stat(QFile::encodeName(app.path(QString::fromLatin1(name))).constData(), &info)
                == 0
            ? qulonglong(info.st_ino)
            : 0;
    };
    // fileId gives 0 when stat fails, so 0 here means the file is missing.
    const qulonglong common = fileId("tmp.bmp"), larger = fileId("tmp-1024x768.bmp");
    QVERIFY(common != 0 && larger != 0);
    // The common size stays 640x480, so tmp.bmp and tmp-1024x768.bmp must keep their inodes, and
    // only the new 1920x1080 file is rendered.
    seams.desktop.monitorList << tockel::Monitor { QStringLiteral("HEADLESS-3"), QSize(1920, 1080),
        {} };
    tockel::refitWallpaper(calendar);
    QCOMPARE(fileId("tmp.bmp"), common);
    QCOMPARE(fileId("tmp-1024x768.bmp"), larger);
    QCOMPARE(
        QImage(app.path(QStringLiteral("tmp-1920x1080.bmp")), "BMP").size(), QSize(1600, 1000));
    // Each refit sets the wallpaper once: one call before, one now.
    QCOMPARE(seams.desktop.calls.size(), 2);

    // They leave again: one bitmap as before, the others gone, through the desktop values now.
    seams.desktop.calls.clear();
    // Back to one 1024x768 monitor: it is the common size, so its own file and all other sized
    // files go, and tmp.bmp is 1024x640 again.
    seams.desktop.activeDesktop = false;
    seams.desktop.monitorList = { { QStringLiteral("HEADLESS-1"), QSize(1024, 768), {} } };
    tockel::refitWallpaper(calendar);
    QCOMPARE(QImage(app.path(QStringLiteral("tmp.bmp")), "BMP").size(), QSize(1024, 640));
    QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("tmp-1024x768.bmp"))));
    QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("tmp-640x480.bmp"))));
    QVERIFY(!QFileInfo::exists(app.path(QStringLiteral("tmp-1920x1080.bmp"))));
    QCOMPARE(seams.desktop.calls.last(), QStringLiteral("change()"));
    // The fitting again is no new showing: the history keeps one row.
    QCOMPARE(history(app), QStringList { path });
}

// Each row must give "false" and leave tmp.bmp, the history and the folder as they were.
void TestRender::badPictureGivesFalse_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    const QByteArray jpeg = jpegBytes(quadrants(64, 48));
    const QByteArray bmp = bmpBytes(quadrants(6, 4));
    const QByteArray paletted = bmpBytes(quadrants(6, 4), { 8 });
    QByteArray hugeJpeg = jpeg;
    // Both 16-bit size fields at the offset jpegSizeField finds are set to 65000, making a header
    // that claims 65000x65000 in a file of a few kilobytes.
    qToBigEndian<quint16>(65000, hugeJpeg.data() + jpegSizeField(jpeg));
    qToBigEndian<quint16>(65000, hugeJpeg.data() + jpegSizeField(jpeg) + 2);
    const QByteArray junk = QByteArray("this is not a picture at all\n").repeated(40);

    QTest::addRow("not found") << int(Literal) << "not found" << QByteArray();
    QTest::addRow("empty path") << int(Literal) << "" << QByteArray();
    // It has a slash, so it is resolved under the app folder, but nothing is written there.
    QTest::addRow("missing file") << int(Literal) << "WallPaper/gone.jpg" << QByteArray();
    QTest::addRow("zero-byte jpeg") << int(File) << "WallPaper/empty.jpg" << QByteArray();
    QTest::addRow("zero-byte bmp") << int(File) << "WallPaper/empty.bmp" << QByteArray();
    QTest::addRow("truncated jpeg")
        << int(File) << "WallPaper/cut.jpg" << jpeg.left(jpeg.size() / 2);
    QTest::addRow("junk named .jpg") << int(File) << "WallPaper/junk.jpg" << junk;
    QTest::addRow("junk named .bmp") << int(File) << "WallPaper/junk.bmp" << junk;
    QTest::addRow("jpeg named .bmp") << int(File) << "WallPaper/photo.bmp" << jpeg;
    QTest::addRow("bitmap in a folder named .jpg")
        << int(File) << "WallPaper/Trip.jpg.album/beach.bmp" << bmp;
    QTest::addRow("folder named .jpg") << int(Folder) << "WallPaper/album.jpg" << QByteArray();
    QTest::addRow("pipe named .jpg") << int(Pipe) << "WallPaper/pipe.jpg" << QByteArray();
    // In the bitmap header the width is the 32-bit value at offset 18 and the height at 22; offset
    // 10 holds the pixel data offset, and 46 the number of palette colours.
    QTest::addRow("bmp negative width")
        << int(File) << "WallPaper/w.bmp" << patched32(bmp, 18, quint32(-6));
    QTest::addRow("bmp zero width") << int(File) << "WallPaper/w0.bmp" << patched32(bmp, 18, 0);
    QTest::addRow("bmp zero height") << int(File) << "WallPaper/h0.bmp" << patched32(bmp, 22, 0);
    // 0x80000000 is the most negative 32-bit height; negating it does not fit in 32 bits.
    QTest::addRow("bmp most negative height")
        << int(File) << "WallPaper/hn.bmp" << patched32(bmp, 22, 0x80000000u);
    QTest::addRow("bmp huge width")
        << int(File) << "WallPaper/wh.bmp" << patched32(bmp, 18, 0x7FFFFFFF);
    QTest::addRow("bmp huge height")
        << int(File) << "WallPaper/hh.bmp" << patched32(bmp, 22, 0x7FFFFFFF);
    QTest::addRow("bmp palette past the end")
        << int(File) << "WallPaper/pal.bmp" << patched32(paletted, 46, 256);
    QTest::addRow("bmp pixel offset past the end")
        << int(File) << "WallPaper/off.bmp" << patched32(bmp, 10, 0xFFFFFF00u);
    // 65000 x 65000 claimed by a 6x4 file.
    QTest::addRow("bmp 65000 x 65000 in a small file")
        << int(File) << "WallPaper/huge.bmp" << patched32(patched32(bmp, 18, 65000), 22, 65000);
    QTest::addRow("jpeg 65000 x 65000 in a small file")
        << int(File) << "WallPaper/huge.jpg" << hugeJpeg;
    QTest::addRow("thousands of progressive scans")
        << int(File) << "WallPaper/scans.jpg"
        << jpegBytes(quadrants(16, 16), { 95, false, JpegKind::Rgb, 10 });
}

// Each reason must appear in the single log line its refused picture leaves.
void TestRender::refusedPictureIsLoggedWithItsReason_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray bmp = bmpBytes(quadrants(6, 4));
    QTest::addRow("a pipe") << int(Pipe) << "WallPaper/pipe.jpg" << QByteArray()
                            << "not a regular file that can be read";
    QTest::addRow("over the budget")
        << int(File) << "WallPaper/huge.bmp" << patched32(patched32(bmp, 18, 65000), 22, 65000)
        << "picture larger than the limit";
    QTest::addRow("damaged") << int(File) << "WallPaper/off.bmp" << patched32(bmp, 10, 0xFFFFFF00u)
                             << "pixel data past the end";
}

// The reason a picture was refused is the one line it leaves; no box says it.
void TestRender::refusedPictureIsLoggedWithItsReason()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    LogCapture log;
    FakeSeams seams;
    AppFolderFixture app;
    QString path;
    // For a pipe, path is assigned inside the QVERIFY, after making sure the WallPaper folder
    // exists.
    if (kind == File)
        path = app.writeFile(name, content);
    else
        QVERIFY(QDir().mkpath(app.path(QStringLiteral("WallPaper")))
            && ::mkfifo(QFile::encodeName(path = app.path(name)).constData(), 0600) == 0);
    // No writer ever opens the pipe, so returning at all shows it is refused without waiting on
    // it.
    QCOMPARE(TCalendar().RenderPicture(path), QStringLiteral("false"));
    const QStringList lines = log.of("tockel.picture");
    // Exactly one line in the picture category: the reason is logged once.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(path + QStringLiteral(" cannot be shown: "))
            && lines.first().contains(reason),
        qPrintable(lines.first()));
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRender::badPictureGivesFalse()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    FakeSeams seams;
    AppFolderFixture app;
    const QByteArray previous = bmpBytes(quadrants(4, 4));
    // A bitmap already there, so the failure can be shown to leave it byte for byte.
    app.writeFile(QStringLiteral("tmp.bmp"), previous);
    QString path = name;
    if (kind == File)
        path = app.writeFile(name, content);
    else if (kind == Folder)
        QVERIFY(QDir().mkpath(path = app.path(name)));
    else if (kind == Pipe)
        QVERIFY(QDir().mkpath(app.path(QStringLiteral("WallPaper")))
            && ::mkfifo(QFile::encodeName(path = app.path(name)).constData(), 0600) == 0);
    else if (name.contains(QLatin1Char('/')))
        path = app.path(name);

    QCOMPARE(TCalendar().RenderPicture(path), QStringLiteral("false"));

    // A picture that failed adds no history row.
    QVERIFY(history(app).isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
    QCOMPARE(readAll(app.path(QStringLiteral("tmp.bmp"))), previous);
    // Nothing new may remain, not even a hidden temporary file; Literal rows create no WallPaper
    // folder.
    QCOMPARE(folderEntries(app.folder()).join(QLatin1Char(' ')),
        kind == Literal ? QStringLiteral("DB1.MDB tmp.bmp")
                        : QStringLiteral("DB1.MDB WallPaper tmp.bmp"));
}

void TestRender::apostropheInPathIsRecorded()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/O'Brien's 'day'.bmp"), bmpBytes(quadrants(8, 6)));
    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));
    QCOMPARE(history(app), QStringList { path });
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRender::connectionThatCannotOpenGivesFalse()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(8, 6)));
    // Closed first so the database file can be removed.
    DataModule1->ADOConnection1.close();
    QVERIFY(QFile::remove(app.path(QStringLiteral("DB1.MDB"))));

    QCOMPARE(TCalendar().RenderPicture(path), QStringLiteral("false"));
    // The bitmap was written before the history failed.
    QCOMPARE(QImage(app.path(QStringLiteral("tmp.bmp")), "BMP").size(), QSize(1024, 768));
    QVERIFY(seams.messages.shown.isEmpty());
    // The failed connection must not create a new, empty database.
    QVERIFY(!QFile::exists(app.path(QStringLiteral("DB1.MDB"))));
}

void TestRender::failedStatementStillGivesTheFile()
{
    FakeSeams seams;
    AppFolderFixture app;
    // Without the table the history insert fails, yet the rendering still returns the bitmap's
    // path.
    app.exec(QStringLiteral("drop table HveApp"));
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(8, 6)));

    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));
    // Unlike the refused pictures, this failure shows one message box, naming the table.
    QCOMPARE(seams.messages.shown.size(), 1);
    QVERIFY(seams.messages.texts().value(0).contains(QStringLiteral("HveApp")));
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestRender::connectionIsClosedAfterwards()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.jpg"), jpegBytes(quadrants(8, 6)));
    // Open beforehand, and still closed afterwards: the connection is not left as it was found.
    DataModule1->ADOConnection1.open();
    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestRender::unwritableRenderedFileGivesFalse()
{
    FakeSeams seams;
    AppFolderFixture app;
    // A folder in the way of tmp.bmp makes writing it fail.
    QVERIFY(QDir().mkpath(app.path(QStringLiteral("tmp.bmp"))));
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(8, 6)));
    QCOMPARE(TCalendar().RenderPicture(path), QStringLiteral("false"));
    QVERIFY(history(app).isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRender::replacesRenderedFileWhole()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QByteArray previous = bmpBytes(quadrants(4, 4));
    app.writeFile(QStringLiteral("tmp.bmp"), previous);
    // A reader that opened the old file keeps reading it, complete, while the new one takes its
    // name: the file is replaced, never rewritten in place.
    QFile reader(app.path(QStringLiteral("tmp.bmp")));
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(30, 20)));

    QCOMPARE(TCalendar().RenderPicture(path), app.path(QStringLiteral("tmp.bmp")));
    // The old file still reads complete through the handle opened before rendering.
    QCOMPARE(reader.readAll(), previous);
    const QByteArray written = readAll(app.path(QStringLiteral("tmp.bmp")));
    // Each row is 30 x 3 = 90 bytes, padded to a multiple of 4, 92; 20 rows plus the 54-byte
    // header make 1894 bytes.
    QCOMPARE(written.size(), 54 + 92 * 20); // 30 pixels of 3 bytes, padded to 92
    QCOMPARE(QImage::fromData(written, "BMP").size(), QSize(30, 20));
    // No temporary file from the replacement is left beside it.
    QCOMPARE(folderEntries(app.folder()).join(QLatin1Char(' ')),
        QStringLiteral("DB1.MDB WallPaper tmp.bmp"));
}

void TestRender::screenWithoutSizeGivesFalse()
{
    FakeSeams seams;
    AppFolderFixture app;
    // An empty screen size leaves no size to fit to: no bitmap is written and no history row
    // added.
    seams.desktop.screen = QSize();
    const QString path
        = app.writeFile(QStringLiteral("WallPaper/a.bmp"), bmpBytes(quadrants(8, 6)));
    QCOMPARE(TCalendar().RenderPicture(path), QStringLiteral("false"));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("tmp.bmp"))));
    QVERIFY(history(app).isEmpty());
}

QTEST_GUILESS_MAIN(TestRender)
#include "test_render.moc"
