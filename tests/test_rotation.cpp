// The wallpaper rotation over a real folder and a real history table. The file system decides the
// listing order, so the expected sequences are built from the folder's actual listing.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "core/FileNameBytes.h"
#include "core/WallpaperRender.h"
#include "tests/support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <unistd.h>

using namespace tockel::test;

namespace {

// The value PickNextPicture returns when it has no picture to give; every expected result is
// either this or a full path.
const QString NotFound = QStringLiteral("not found");

// The folder's entries in the order the file system lists them, "." and ".." included.
QStringList listingOf(const QString &folder)
{
    QStringList names;
    // readdir gives the entries unsorted and unfiltered, in the file system's own order, whereas
    // QDir would sort them; the expected sequences are built from this raw order.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives an empty list; an existing folder lists at least "."
    // and "..".
    if (!dir)
        return names;
    while (const dirent *entry = readdir(dir))
        names << QFile::decodeName(entry->d_name);
    closedir(dir);
    return names;
}

bool isPictureName(const QString &name)
{
    // Matches the extension anywhere in the upper-cased name, so "old.jpg.txt" and "a.bmpx" count
    // and "photo.jpeg" does not; pictureNames checks PickNextPicture against exactly these cases.
    return name.toUpper().contains(QStringLiteral(".JPG"))
        || name.toUpper().contains(QStringLiteral(".BMP"));
}

// Keeps listing order and does not check the entry type, so a folder named like a picture is
// included; "." and ".." never match.
QStringList picturesListed(const QString &folder)
{
    QStringList out;
    for (const QString &name : listingOf(folder)) {
        if (isPictureName(name))
            out << name;
    }
    return out;
}

// Creates an empty file, or empties an existing one; QFile closes it when it goes out of scope.
void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot create %s", qPrintable(path));
}

// Adds files named by pattern (with %1 a number) until the folder's last listed entry is, or is
// not, a picture.
void makeLastEntry(const QString &folder, bool picture, const QString &pattern)
{
    // No name is sure to land last in a file system's listing, so files with new numbers are added
    // until the last entry is of the wanted kind, for example p0.jpg, then p1.jpg, and so on, at
    // most 500 of them.
    for (int i = 0; i < 500; ++i) {
        // The listing of an existing folder holds "." and "..", so constLast always has an entry
        // to look at.
        if (isPictureName(listingOf(folder).constLast()) == picture)
            return;
        touch(folder + QLatin1Char('/') + pattern.arg(i));
    }
    qFatal("no file name gave the wanted last entry");
}

// One wallpaper change: the pick, then the recording the rendering does for a loaded picture.
struct Step
{
    // A full path, or NotFound when the pick gives nothing.
    QString result;
    QStringList historyAfter; // HveApp after the recording
};

// Steps the rotation without rendering: each change picks the next picture and records it in
// HveApp as the rendering would, then the history is read back for comparison.
class Rotation
{
public:
    Rotation(AppFolderFixture &app, const QString &folder)
        : m_app(app)
        , m_folder(folder)
    {
    }

    QString change()
    {
        // A fresh TCalendar for each change, so nothing but the folder and the HveApp table
        // carries over between picks.
        const QString picked = TCalendar().PickNextPicture(m_folder);
        // NotFound is not recorded, since nothing would be rendered for it.
        if (picked != NotFound)
            m_app.exec(QStringLiteral("insert into HveApp(filename) values(") + QuotedStr(picked)
                + QLatin1Char(')'));
        return picked;
    }

    QStringList history()
    {
        QStringList out;
        // Rowid order is insertion order, which is the order the expected histories list.
        for (const QStringList &row :
            m_app.rows(QStringLiteral("select filename from HveApp order by rowid")))
            out << row.at(0);
        return out;
    }

    // Joins with one '/', as PickNextPicture does for a folder given without a trailing separator;
    // trailingSeparatorIsDoubled covers the other case.
    QString path(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // Runs the changes and compares each result and the history after it.
    void expect(const QList<Step> &steps)
    {
        // A failing check returns from expect only; QTest records the failure, and later checks in
        // the calling test still run.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString got = change();
            QVERIFY2(got == steps[i].result,
                qPrintable(QStringLiteral("change %1: got %2, expected %3")
                               .arg(i + 1)
                               .arg(got, steps[i].result)));
            QCOMPARE(history(), steps[i].historyAfter);
        }
    }

private:
    // A reference to the fixture, so a Rotation must not outlive it.
    AppFolderFixture &m_app;
    QString m_folder;
};

// A 2 x 2 24-bit bitmap, enough for a picture that loads.
QByteArray smallBitmap()
{
    // A 14-byte file header and a 40-byte info header make 54; each row of 2 pixels at 3 bytes is
    // 6, padded to 8, and 2 rows make 16 pixel bytes, all zero (black).
    QByteArray bytes(54 + 16, '\0');
    // Writes v little-endian, as the bitmap format stores its fields.
    auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Total file size, 70.
    put32(2, quint32(bytes.size()));
    // Pixel data starts right after the 54 header bytes.
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    // One plane in the low 16 bits and 24 bits per pixel in the high 16, filling offsets 26 to 29;
    // the zero fields that follow mean no compression.
    put32(26, 1 | 24u << 16);
    return bytes;
}

// Takes the path as raw bytes, so names that are not valid UTF-8 are created byte for byte,
// without passing through QString.
void writeBytes(const QByteArray &path, const QByteArray &content)
{
    FILE *f = std::fopen(path.constData(), "wb");
    // A failed open or a short write is fatal; qFatal ends the run, so fclose is never reached
    // with a null handle.
    if (!f
        || std::fwrite(content.constData(), 1, size_t(content.size()), f) != size_t(content.size()))
        qFatal("cannot write %s", path.constData());
    std::fclose(f);
}

} // namespace

// Each slot builds its own FakeSeams and AppFolderFixture, so no table rows or files carry over
// between tests.
class TestRotation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lastPictureOpensEveryCycle();
    void trailingNonPictureGivesNotFoundOnce();
    void pictureNames_data();
    void pictureNames();
    void folderWithoutPicturesEmptiesHistoryEveryCall();
    void missingFolderLeavesHistory();
    void apostropheInName();
    void trailingSeparatorIsDoubled();
    void connectionClosedAfterwards();
    void failedCountTakesPictureAsNotShown();
    void restore_data();
    void restore();
    void restoredPicturesAreFound();
    void restoreNeverReplaces();
    void unloadablePictureIsPassedOverForItsCycle_data();
    void unloadablePictureIsPassedOverForItsCycle();
    void folderOfUnloadablePicturesEndsTheChange();
    void nonUtf8NameOpensAndIsCounted();
    void fileNameBytesRoundTrip_data();
    void fileNameBytesRoundTrip();
};

void TestRotation::lastPictureOpensEveryCycle()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    for (const char *name : { "a.jpg", "b.bmp", "c.jpg" })
        touch(folder + QLatin1Char('/') + QLatin1String(name));
    // The behaviour under test depends on the last listed entry being a picture.
    makeLastEntry(folder, true, QStringLiteral("p%1.jpg"));

    Rotation rotation(app, folder);
    QStringList p;
    for (const QString &name : picturesListed(folder))
        p << rotation.path(name);
    const qsizetype n = p.size();
    // At least a, b and c, whatever order they are listed in.
    QVERIFY(n >= 3);

    // P1 … Pn, then Pn again with the history emptied, P1 … Pn-1, and so on.
    QList<Step> steps;
    // First cycle: the i-th change gives P(i+1), and the history grows to P1 … P(i+1).
    for (qsizetype i = 0; i < n; ++i)
        steps << Step { p[i], p.mid(0, i + 1) };
    // With n = 3 the whole run is P1 P2 P3, then P3 with history [P3], P1, P2, then again P3 with
    // [P3], P1, P2.
    for (int cycle = 0; cycle < 2; ++cycle) {
        QStringList history { p.last() };
        steps << Step { p.last(), history };
        for (qsizetype i = 0; i < n - 1; ++i) {
            history << p[i];
            steps << Step { p[i], history };
        }
    }
    rotation.expect(steps);
    // The rotation must show no message box on any of these changes.
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRotation::trailingNonPictureGivesNotFoundOnce()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    for (const char *name : { "a.jpg", "b.bmp", "c.jpg", "z.txt" })
        touch(folder + QLatin1Char('/') + QLatin1String(name));
    // This time the last listed entry must not be a picture.
    makeLastEntry(folder, false, QStringLiteral("z%1.txt"));

    Rotation rotation(app, folder);
    QStringList p;
    for (const QString &name : picturesListed(folder))
        p << rotation.path(name);

    QList<Step> steps;
    // Each cycle walks every picture in listing order, then gives NotFound once with the history
    // emptied; for three pictures that is P1 P2 P3 NotFound, then the same again.
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (qsizetype i = 0; i < p.size(); ++i)
            steps << Step { p[i], p.mid(0, i + 1) };
        steps << Step { NotFound, {} };
    }
    rotation.expect(steps);
}

void TestRotation::pictureNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("picture");
    QTest::addRow("Sea.jpg") << "Sea.jpg" << false << true;
    QTest::addRow("SEA.BMP") << "SEA.BMP" << false << true;
    QTest::addRow("old.jpg.txt") << "old.jpg.txt" << false << true;
    QTest::addRow("photo.JPG.bak") << "photo.JPG.bak" << false << true;
    QTest::addRow("a.bmpx") << "a.bmpx" << false << true;
    // A directory named like a picture is still picked, so the pick does not check the entry type.
    QTest::addRow("folder named trip.jpg") << "trip.jpg" << true << true;
    QTest::addRow("hidden .jpg") << ".jpg" << false << true;
    QTest::addRow("photo.jpeg") << "photo.jpeg" << false << false;
    QTest::addRow("sea.png") << "sea.png" << false << false;
    QTest::addRow("jpg without dot") << "seajpg" << false << false;
}

void TestRotation::pictureNames()
{
    QFETCH(QString, name);
    QFETCH(bool, folder);
    QFETCH(bool, picture);
    FakeSeams seams;
    AppFolderFixture app;
    const QString wallpaper = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(wallpaper);
    if (folder)
        QDir().mkpath(wallpaper + QLatin1Char('/') + name);
    else
        touch(wallpaper + QLatin1Char('/') + name);
    // The folder holds one entry, so the pick is either its full path or NotFound.
    QCOMPARE(TCalendar().PickNextPicture(wallpaper),
        picture ? wallpaper + QLatin1Char('/') + name : NotFound);
}

void TestRotation::folderWithoutPicturesEmptiesHistoryEveryCall()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    // The folder holds only a "done" subfolder, a .txt and a .jpeg, none of which counts as a
    // picture.
    QDir().mkpath(folder + QStringLiteral("/done"));
    touch(folder + QStringLiteral("/notes.txt"));
    touch(folder + QStringLiteral("/photo.jpeg"));
    Rotation rotation(app, folder);
    for (int call = 0; call < 3; ++call) {
        // A stray row is added before each call, and the test expects each pick to empty the whole
        // table again.
        app.exec(QStringLiteral("insert into HveApp(filename) values('/elsewhere/x.jpg')"));
        QCOMPARE(rotation.change(), NotFound);
        QCOMPARE(rotation.history(), QStringList());
    }
}

void TestRotation::missingFolderLeavesHistory()
{
    FakeSeams seams;
    AppFolderFixture app;
    app.exec(QStringLiteral("insert into HveApp(filename) values('/elsewhere/x.jpg')"));
    // Neither a missing folder nor an empty path changes the history or shows a message.
    QCOMPARE(TCalendar().PickNextPicture(app.folder() + QStringLiteral("NoSuchFolder")), NotFound);
    QCOMPARE(TCalendar().PickNextPicture(QString()), NotFound);
    QCOMPARE(app.rows(QStringLiteral("select filename from HveApp")),
        QList<QStringList> { { QStringLiteral("/elsewhere/x.jpg") } });
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRotation::apostropheInName()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The apostrophe is in the folder name too, so it appears in every recorded path.
    const QString folder = app.folder() + QStringLiteral("Bob's pictures");
    QDir().mkpath(folder);
    touch(folder + QStringLiteral("/it's one.jpg"));
    touch(folder + QStringLiteral("/it's two.jpg"));
    Rotation rotation(app, folder);
    QStringList p;
    for (const QString &name : picturesListed(folder))
        p << rotation.path(name);
    // The second change only moves on when the first picture's showing was counted.
    rotation.expect({ { p[0], { p[0] } }, { p[1], { p[0], p[1] } } });
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRotation::trailingSeparatorIsDoubled()
{
    FakeSeams seams;
    AppFolderFixture app;
    // The folder ends in '/', so the files are joined to it below without another separator.
    const QString folder = app.folder() + QStringLiteral("WallPaper/");
    QDir().mkpath(folder);
    touch(folder + QStringLiteral("a.jpg"));
    touch(folder + QStringLiteral("b.jpg"));
    Rotation rotation(app, folder);
    const QStringList names = picturesListed(folder);
    // The expected paths add a second '/', as the pick does.
    const QString first = folder + QLatin1Char('/') + names[0];
    const QString second = folder + QLatin1Char('/') + names[1];
    QVERIFY(first.contains(QStringLiteral("WallPaper//")));
    rotation.expect({ { first, { first } }, { second, { first, second } } });
}

void TestRotation::connectionClosedAfterwards()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    touch(folder + QStringLiteral("/a.jpg"));
    // The connection is opened and the query left active, so the checks that follow show that the
    // pick closes both.
    DataModule1->ADOConnection1.open();
    QString result;
    OpenSql(QStringLiteral("select count(*) from HveApp"), result, DataModule1->ADOQueryComm);
    QVERIFY(DataModule1->ADOQueryComm.active());

    QCOMPARE(TCalendar().PickNextPicture(folder), folder + QStringLiteral("/a.jpg"));
    QVERIFY(!DataModule1->ADOQueryComm.active());
    QVERIFY(!DataModule1->ADOConnection1.connected());

    // The connection is left closed on the NotFound path as well.
    QCOMPARE(TCalendar().PickNextPicture(folder + QStringLiteral("/missing")), NotFound);
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestRotation::failedCountTakesPictureAsNotShown()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    touch(folder + QStringLiteral("/a.jpg"));
    touch(folder + QStringLiteral("/b.jpg"));
    // Renaming HveApp makes every count against it fail while the folder stays readable.
    app.exec(QStringLiteral("alter table HveApp rename to Kept"));
    const QStringList p = picturesListed(folder);

    // The first listed picture is still returned, its failed count taken as not shown.
    QCOMPARE(TCalendar().PickNextPicture(folder), folder + QLatin1Char('/') + p[0]);
    // The failed count is shown for the walk and again for the second count; nothing is deleted.
    const QStringList shown = seams.messages.texts();
    QCOMPARE(shown.size(), 4);
    QVERIFY(shown[0].endsWith(QStringLiteral("\r\n错误")));
    // The second message is the SQL of the count that failed.
    QCOMPARE(shown[1],
        QStringLiteral("select count(*) from hveapp where filename=")
            + QuotedStr(folder + QLatin1Char('/') + p[0]));
    QCOMPARE(shown[2], shown[0]);
    // The connection is closed even after the failures.
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestRotation::restore_data()
{
    // Names present before and after the restore; a trailing '/' marks a directory.
    QTest::addColumn<QStringList>("inFolder");
    QTest::addColumn<QStringList>("inDone");
    QTest::addColumn<QStringList>("folderAfter");
    QTest::addColumn<QStringList>("doneAfter");

    // The rows show done's entries moving up only when the folder has nothing matching *.jpg or
    // *.bmp, case aside and directories included, and a name already taken staying in done.
    QTest::addRow("only done, moved up")
        << QStringList {} << QStringList { "a.jpg", "b.bmp", "notes.txt", "sub/" }
        << QStringList { "a.jpg", "b.bmp", "notes.txt", "sub/" } << QStringList {};
    QTest::addRow("a jpg in the folder, nothing moved")
        << QStringList { "x.jpg" } << QStringList { "a.jpg" } << QStringList { "x.jpg" }
        << QStringList { "a.jpg" };
    QTest::addRow("a bmp in the folder, nothing moved")
        << QStringList { "x.bmp" } << QStringList { "a.jpg" } << QStringList { "x.bmp" }
        << QStringList { "a.jpg" };
    QTest::addRow("patterns ignore case") << QStringList { "X.JPG" } << QStringList { "a.jpg" }
                                          << QStringList { "X.JPG" } << QStringList { "a.jpg" };
    QTest::addRow("a folder named like a bitmap counts")
        << QStringList { "trip.bmp/" } << QStringList { "a.jpg" } << QStringList { "trip.bmp/" }
        << QStringList { "a.jpg" };
    // Unlike isPictureName, the restore pattern does not match "x.jpg.txt", so done is emptied
    // here.
    QTest::addRow("x.jpg.txt does not match the pattern")
        << QStringList { "x.jpg.txt" } << QStringList { "y.jpg" }
        << QStringList { "x.jpg.txt", "y.jpg" } << QStringList {};
    QTest::addRow("jpeg does not match") << QStringList { "x.jpeg" } << QStringList { "y.jpg" }
                                         << QStringList { "x.jpeg", "y.jpg" } << QStringList {};
    QTest::addRow("taken names stay in done")
        << QStringList { "a.txt" } << QStringList { "a.txt", "b.jpg" }
        << QStringList { "a.txt", "b.jpg" } << QStringList { "a.txt" };
    // An empty inDone means no done folder is made; contentsOf then lists nothing for it.
    QTest::addRow("no done folder")
        << QStringList { "a.txt" } << QStringList {} << QStringList { "a.txt" } << QStringList {};
}

namespace {

// Names of a folder, sorted, folders marked with a trailing "/"; "done" left out.
QStringList contentsOf(const QString &folder)
{
    // Sorted by name, hidden entries kept, "." and ".." left out; done is dropped so that the
    // folder's own list compares without it.
    QStringList out;
    for (const QFileInfo &info : QDir(folder).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.fileName() != QStringLiteral("done"))
            out << info.fileName() + (info.isDir() ? QStringLiteral("/") : QString());
    }
    return out;
}

void create(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        // A trailing '/' makes a directory, any other name an empty file.
        if (name.endsWith(QLatin1Char('/')))
            QDir().mkpath(folder + QLatin1Char('/') + name);
        else
            touch(folder + QLatin1Char('/') + name);
    }
}

} // namespace

void TestRotation::restore()
{
    QFETCH(QStringList, inFolder);
    QFETCH(QStringList, inDone);
    QFETCH(QStringList, folderAfter);
    QFETCH(QStringList, doneAfter);
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    create(folder, inFolder);
    if (!inDone.isEmpty()) {
        QDir().mkpath(folder + QStringLiteral("/done"));
        create(folder + QStringLiteral("/done"), inDone);
    }

    TCalendar().RestoreDoneFolder(folder);
    QCOMPARE(contentsOf(folder), folderAfter);
    QCOMPARE(contentsOf(folder + QStringLiteral("/done")), doneAfter);
}

void TestRotation::restoredPicturesAreFound()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder + QStringLiteral("/done"));
    // x.jpg.txt does not block the restore, so y.jpg moves up out of done.
    touch(folder + QStringLiteral("/x.jpg.txt"));
    touch(folder + QStringLiteral("/done/y.jpg"));

    TCalendar().RestoreDoneFolder(folder);
    QVERIFY(QFile::exists(folder + QStringLiteral("/y.jpg")));
    // x.jpg.txt is a picture to the rotation although the pattern did not match it.
    Rotation rotation(app, folder);
    // A braced list evaluates its elements left to right, so the two changes run in order; the
    // results are sorted because the listing order depends on the file system.
    QStringList seen { rotation.change(), rotation.change() };
    seen.sort();
    QCOMPARE(seen,
        (QStringList {
            rotation.path(QStringLiteral("x.jpg.txt")), rotation.path(QStringLiteral("y.jpg")) }));
}

void TestRotation::restoreNeverReplaces()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    // A.txt exists both in the folder and in done, with different content, so a replacement would
    // show in the bytes read back.
    const QString kept = app.writeFile(QStringLiteral("WallPaper/a.txt"), "in the folder");
    const QString waiting = app.writeFile(QStringLiteral("WallPaper/done/a.txt"), "in done");
    app.writeFile(QStringLiteral("WallPaper/done/sub/b.txt"), "x");
    // An empty sub in the folder must still keep done/sub from being moved into it.
    QDir().mkpath(folder + QStringLiteral("/sub"));

    TCalendar().RestoreDoneFolder(folder);
    QFile in(kept);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("in the folder"));
    QVERIFY(QFile::exists(waiting));
    // An existing folder is not replaced either, even an empty one.
    QVERIFY(QFile::exists(folder + QStringLiteral("/done/sub/b.txt")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/sub/b.txt")));
}

void TestRotation::unloadablePictureIsPassedOverForItsCycle_data()
{
    QTest::addColumn<bool>("badIsLast");
    QTest::addRow("second picture listed cannot be loaded") << false;
    QTest::addRow("last picture listed cannot be loaded") << true;
}

// Changes through the real rendering over a folder with one damaged picture: the change that meets
// it shows the next picture, and it is tried again only in the next cycle (repaired meanwhile, it
// is shown then, not before).
void TestRotation::unloadablePictureIsPassedOverForItsCycle()
{
    QFETCH(bool, badIsLast);
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    for (const char *name : { "a.bmp", "b.bmp", "c.bmp" })
        touch(folder + QLatin1Char('/') + QLatin1String(name));
    makeLastEntry(folder, true, QStringLiteral("p%1.bmp"));
    QStringList p;
    for (const QString &name : picturesListed(folder))
        p << folder + QLatin1Char('/') + name;
    const qsizetype n = p.size();
    // The damaged picture is either the second listed or the last listed.
    const qsizetype bad = badIsLast ? n - 1 : 1;
    // Every other picture is a real bitmap; the bad one holds bytes that do not load.
    for (qsizetype i = 0; i < n; ++i)
        writeBytes(QFile::encodeName(p[i]), i == bad ? QByteArray("damaged") : smallBitmap());

    Rotation rotation(app, folder);
    TCalendar calendar;
    // renderNextPicture is expected to return this path for every change that renders.
    const QString rendered = app.path(QStringLiteral("tmp.bmp"));
    // The pictures shown by successive changes, as indices into p; the bad one is repaired after
    // the change that first fails on it.
    QList<qsizetype> expected;
    // Counts changes from 1: the bad file is rewritten after change number repairAfter.
    qsizetype repairAfter = 0;
    if (!badIsLast) {
        // With n = 4 the expected run is 0, 2, 3, then 3, 0, 1, with the repair made after the
        // second change.
        expected << 0 << 2; // the change that meets p[1] shows p[2]
        repairAfter = 2;
        for (qsizetype i = 3; i < n; ++i)
            expected << i; // p[1] stays passed over for the rest of the cycle
        expected << n - 1 << 0 << 1; // the last opens the next cycle, then p[1], repaired
    } else {
        // With n = 4 the expected run is 0, 1, 2, then 0 once p[3] has failed, then 1, 2, 3, with
        // the repair made after the fourth change.
        for (qsizetype i = 0; i < n - 1; ++i)
            expected << i;
        expected << 0; // p[n-1] fails, the cycle is complete: the next one starts with p[0]
        repairAfter = n;
        for (qsizetype i = 1; i < n; ++i)
            expected << i; // p[n-1], repaired, is tried in this next cycle
    }
    for (qsizetype change = 0; change < expected.size(); ++change) {
        QCOMPARE(tockel::renderNextPicture(calendar, folder), rendered);
        const QStringList history = rotation.history();
        // The last recorded filename tells which picture the change showed.
        QVERIFY2(!history.isEmpty() && history.last() == p[expected[change]],
            qPrintable(QStringLiteral("change %1 showed %2, expected %3")
                           .arg(change + 1)
                           .arg(history.value(history.size() - 1), p[expected[change]])));
        // The repair falls between changes, so it only affects the picks that follow.
        if (change + 1 == repairAfter)
            writeBytes(QFile::encodeName(p[bad]), smallBitmap());
    }
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRotation::folderOfUnloadablePicturesEndsTheChange()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    // Wrong content, and an empty file below, so no picture in the folder can be loaded.
    app.writeFile(QStringLiteral("WallPaper/a.bmp"), "not a bitmap");
    app.writeFile(QStringLiteral("WallPaper/b.jpg"), "not a JPEG");
    app.writeFile(QStringLiteral("WallPaper/c.bmp"), QByteArray());
    TCalendar calendar;
    for (int change = 0; change < 3; ++change) {
        // Each change is expected to end with "false", record nothing, and write no tmp.bmp.
        QCOMPARE(tockel::renderNextPicture(calendar, folder), QStringLiteral("false"));
        QVERIFY(app.rows(QStringLiteral("select filename from HveApp")).isEmpty());
    }
    QVERIFY(!QFile::exists(app.path(QStringLiteral("tmp.bmp"))));
    QVERIFY(seams.messages.shown.isEmpty());
}

// A Latin-1 name opens, is recorded, and counts as shown: the next change moves on.
void TestRotation::nonUtf8NameOpensAndIsCounted()
{
    FakeSeams seams;
    AppFolderFixture app;
    const QString folder = app.folder() + QStringLiteral("WallPaper");
    QDir().mkpath(folder);
    // The paths are built as bytes from the encoded folder, so the Latin-1 names reach the disk
    // unchanged.
    const QByteArray folderBytes = QFile::encodeName(folder) + '/';
    const QList<QByteArray> names { folderBytes + "caf\xe9.bmp",
        folderBytes + "na\xefve \xe0 l'eau.bmp", folderBytes + "plain.bmp" };
    for (const QByteArray &name : names)
        writeBytes(name, smallBitmap());
    // Qt cannot name these files to remove them with the folder.
    const struct RemoveAtEnd
    {
        // names is declared before this object, so it outlives it; app is declared earlier still,
        // so the files are unlinked before the fixture's folder goes.
        const QList<QByteArray> &names;
        ~RemoveAtEnd()
        {
            for (const QByteArray &name : names)
                ::unlink(name.constData());
        }
    } removeAtEnd { names };
    TCalendar calendar;
    Rotation rotation(app, folder);
    QList<QByteArray> shown;
    for (int change = 0; change < 3; ++change) {
        QCOMPARE(tockel::renderNextPicture(calendar, folder), app.path(QStringLiteral("tmp.bmp")));
        // Turns the recorded text back into bytes so that it can be compared with the names as
        // written.
        shown << tockel::fileNameBytes(rotation.history().last());
    }
    // Listing order varies; sorted, the shown names line up with names, which already runs c, n,
    // p.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, names);
    // Three records for three changes means each change moved on to a new picture.
    QCOMPARE(rotation.history().size(), 3);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestRotation::fileNameBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    // Whether the bytes are valid UTF-8, in which case fileNameText must agree with Qt's reading.
    QTest::addColumn<bool>("utf8");
    QTest::addRow("ascii") << QByteArray("sea.jpg") << true;
    QTest::addRow("utf-8") << QByteArray("caf\xc3\xa9 \xe6\xb5\xb7.jpg") << true;
    QTest::addRow("utf-8 four bytes") << QByteArray("\xf0\x9f\x8c\x8a.bmp") << true;
    QTest::addRow("latin-1") << QByteArray("caf\xe9.jpg") << false;
    QTest::addRow("lone continuation byte") << QByteArray("a\x80"
                                                          "b")
                                            << false;
    QTest::addRow("overlong slash") << QByteArray("\xc0\xaf.bmp") << false;
    QTest::addRow("encoded surrogate") << QByteArray("\xed\xa0\x80.bmp") << false;
    QTest::addRow("cut sequence at the end") << QByteArray("a\xe2\x82") << false;
    QTest::addRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::addRow("private-use U+F7E9 itself") << QByteArray("a\xef\x9f\xa9"
                                                             "b")
                                               << false;
    QTest::addRow("the byte 0xE9 alone") << QByteArray("a\xe9"
                                                       "b")
                                         << false;
    QTest::addRow("private-use U+F600 is not touched") << QByteArray("\xef\x98\x80") << true;
    QTest::addRow("valid and not mixed") << QByteArray("\xc3\xa9\xe9\xc3\xa9\xff") << false;
}

void TestRotation::fileNameBytesRoundTrip()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, utf8);
    const QString text = tockel::fileNameText(name);
    // Every name, valid or not, must map back to exactly its own bytes.
    QCOMPARE(tockel::fileNameBytes(text), name);
    // Valid UTF-8 reads as it always did; other names differ from Qt's lossy reading.
    QCOMPARE(text == QString::fromUtf8(name), utf8);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRotation)
#include "test_rotation.moc"
