// Files read by name that are not what they should be: pipes, devices, sockets, folders, endless or
// huge files in place of the settings, the desktop values, a sound or the database; and a database
// in a folder whose path is too long for SQLite or is not valid UTF-8. Nothing here may block or
// read without bound; each case ends on its error path with a clear message.
#include "app/TheGlobal.h"
#include "core/CalendarClass.h"
#include "core/Data.h"
#include "platform/BoundedRead.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/LocalPath.h"
#include "platform/StandardErrorBox.h"
#include "platform/linux/DesktopValues.h"
#include "platform/linux/GstMediaPlayer.h"
#include "tests/support/Fakes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tockel;
using namespace tockel::test;

namespace {

// What is put at a path in place of a file.
enum class Kind {
    Text, // a regular file with the given text
    Empty,
    Fifo,
    Zero, // a link to /dev/zero: endless
    Null, // a link to /dev/null: a character device
    Folder,
    Socket,
    Huge, // a sparse regular file of 64 GiB
    JustOver, // a sparse regular file one byte over the settings limit
    Missing,
    Dangling, // a link to nothing
};

void makeAt(const QString &path, Kind kind, const QByteArray &text = {})
{
    const QByteArray name = QFile::encodeName(path);
    auto sparse = [&](qint64 size) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(::ftruncate(fd, size) == 0);
        ::close(fd);
    };
    switch (kind) {
    case Kind::Text: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        break;
    }
    case Kind::Empty:
        sparse(0);
        break;
    case Kind::Fifo:
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        break;
    case Kind::Zero:
        QVERIFY(::symlink("/dev/zero", name.constData()) == 0);
        break;
    case Kind::Null:
        QVERIFY(::symlink("/dev/null", name.constData()) == 0);
        break;
    case Kind::Folder:
        QVERIFY(::mkdir(name.constData(), 0700) == 0);
        break;
    case Kind::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, name.constData());
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        ::close(fd);
        break;
    }
    case Kind::Huge:
        sparse(qint64(64) << 30);
        break;
    case Kind::JustOver:
        sparse(SettingsFileLimit + 1);
        break;
    case Kind::Missing:
        break;
    case Kind::Dangling:
        QVERIFY(::symlink("/nonexistent/nothing", name.constData()) == 0);
        break;
    }
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The time and memory a case took, printed for the record.
class CaseMeter
{
public:
    CaseMeter() { m_timer.start(); }
    ~CaseMeter()
    {
        qInfo("%s: %lld ms, peak %ld KiB", QTest::currentDataTag(), m_timer.elapsed(),
            peakKilobytes());
    }

private:
    QElapsedTimer m_timer;
};

void addKinds()
{
    QTest::addColumn<Kind>("kind");
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(FileState)

class TestHostileFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boundedRead_data();
    void boundedRead();
    void settingsFile_data();
    void settingsFile();
    void desktopValuesFile_data();
    void desktopValuesFile();
    void soundFile_data();
    void soundFile();
    void databaseFile_data();
    void databaseFile();
    void databaseInHostileFolder_data();
    void databaseInHostileFolder();
    void filesInNonUtf8Folder();
};

void TestHostileFiles::boundedRead_data()
{
    addKinds();
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<FileState>("state");
    QTest::addColumn<bool>("tooLarge");
    const QByteArray atLimit(int(SettingsFileLimit), 'x');
    QTest::addRow("text") << Kind::Text << QByteArray("[a]\nb=c\n") << FileState::Regular << false;
    QTest::addRow("at the limit") << Kind::Text << atLimit << FileState::Regular << false;
    QTest::addRow("empty") << Kind::Empty << QByteArray() << FileState::Regular << false;
    QTest::addRow("one byte over") << Kind::JustOver << QByteArray() << FileState::Regular << true;
    QTest::addRow("64 GiB sparse") << Kind::Huge << QByteArray() << FileState::Regular << true;
    QTest::addRow("fifo") << Kind::Fifo << QByteArray() << FileState::Special << false;
    QTest::addRow("/dev/zero") << Kind::Zero << QByteArray() << FileState::Special << false;
    QTest::addRow("/dev/null") << Kind::Null << QByteArray() << FileState::Special << false;
    QTest::addRow("folder") << Kind::Folder << QByteArray() << FileState::Folder << false;
    QTest::addRow("socket") << Kind::Socket << QByteArray() << FileState::Special << false;
    QTest::addRow("missing") << Kind::Missing << QByteArray() << FileState::Missing << false;
    QTest::addRow("dangling link") << Kind::Dangling << QByteArray() << FileState::Missing << false;
}

void TestHostileFiles::boundedRead()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, text);
    QFETCH(FileState, state);
    QFETCH(bool, tooLarge);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    makeAt(path, kind, text);
    const CaseMeter meter;
    const BoundedReadResult result = readBoundedFile(path, SettingsFileLimit);
    QCOMPARE(result.state, state);
    QCOMPARE(result.tooLarge, tooLarge);
    QCOMPARE(result.ok(), state == FileState::Regular && !tooLarge);
    QCOMPARE(result.bytes, result.ok() ? text : QByteArray());
    QCOMPARE(fileStateOf(path), state);
    if (!result.ok() && state != FileState::Missing)
        QVERIFY(boundedReadError(path, result, SettingsFileLimit).startsWith(path + u' '));
}

void TestHostileFiles::settingsFile_data()
{
    addKinds();
    // Empty: the file is read (as usual); otherwise the box text ends in this.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("interval");
    QTest::addRow("text") << Kind::Text << QString() << "600";
    QTest::addRow("missing") << Kind::Missing << QString() << "false";
    QTest::addRow("folder") << Kind::Folder << QString() << "false";
    QTest::addRow("fifo") << Kind::Fifo << "is not a regular file and is not read"
                          << "";
    QTest::addRow("/dev/zero") << Kind::Zero << "is not a regular file and is not read"
                               << "";
    QTest::addRow("socket") << Kind::Socket << "is not a regular file and is not read"
                            << "";
    QTest::addRow("64 GiB sparse") << Kind::Huge << "is larger than 4194304 bytes and is not read"
                                   << "";
}

// cfg.ini (and skin.ini, through the same reader): refused with a message in the standard error
// box, never opened blocking or read whole.
void TestHostileFiles::settingsFile()
{
    QFETCH(Kind, kind);
    QFETCH(QString, error);
    QFETCH(QString, interval);
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString path = app.path(QStringLiteral("cfg.ini"));
    makeAt(path, kind, "[WallPaper]\nWheel Interval=600\n");
    const CaseMeter meter;
    QString read;
    const bool completed = guarded([&] { read = TCalendar().ReadWheelInterval(); });
    if (error.isEmpty()) {
        QVERIFY(completed);
        QCOMPARE(read, interval);
        QVERIFY(seams.messages.shown.isEmpty());
        return;
    }
    QVERIFY(!completed);
    QCOMPARE(seams.messages.texts(), QStringList { path + u' ' + error });
    QCOMPARE(seams.messages.shown.at(0).icon, MessageIcon::Critical);
    QVERIFY_THROWS_EXCEPTION(Error, TIniFile { path });
}

void TestHostileFiles::desktopValuesFile_data()
{
    addKinds();
    QTest::addRow("fifo") << Kind::Fifo;
    QTest::addRow("/dev/zero") << Kind::Zero;
    QTest::addRow("/dev/null") << Kind::Null;
    QTest::addRow("64 GiB sparse") << Kind::Huge;
}

// The desktop values: such a file is refused with a clear message when read, and a write fails
// with the usual text instead of replacing what the user put there.
void TestHostileFiles::desktopValuesFile()
{
    QFETCH(Kind, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("desktop.ini"));
    makeAt(path, kind);
    const CaseMeter meter;
    DesktopValues values(path);
    try {
        values.read(QStringLiteral("WallPaper"));
        QFAIL("the read went through");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(path + u' ') && e.message().endsWith(u" and is not read"),
            qPrintable(e.message()));
    }
    try {
        values.write(QStringLiteral("WallPaper"), QStringLiteral("/x.bmp"));
        QFAIL("the write went through");
    } catch (const Error &e) {
        // The file's name and why it is not read.
        QVERIFY2(e.message().startsWith(QStringLiteral("Failed to set data for 'WallPaper' in ")
                     + path + QStringLiteral(": ") + path + u' '),
            qPrintable(e.message()));
    }
    QCOMPARE(fileStateOf(path), kind == Kind::Huge ? FileState::Regular : FileState::Special);
}

void TestHostileFiles::soundFile_data()
{
    addKinds();
    QTest::addRow("fifo") << Kind::Fifo;
    QTest::addRow("/dev/zero") << Kind::Zero;
    QTest::addRow("/dev/null") << Kind::Null;
    QTest::addRow("socket") << Kind::Socket;
}

// REMINDER.WAV or a reminder's sound that is a pipe or a device: the player refuses it at once and
// PlaySoundFile shows that as the multimedia error.
void TestHostileFiles::soundFile()
{
    QFETCH(Kind, kind);
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString path = app.path(QStringLiteral("REMINDER.WAV"));
    makeAt(path, kind);
    const CaseMeter meter;
    GstMediaPlayer player(QStringLiteral("fakesink"));
    PlaySoundFile(path, player);
    QCOMPARE(seams.messages.texts(),
        QStringList { path + QStringLiteral(" is not a regular file and is not opened") });
    QVERIFY(!player.isOpen());
}

void TestHostileFiles::databaseFile_data()
{
    addKinds();
    QTest::addColumn<QString>("name");
    QTest::addRow("fifo") << Kind::Fifo << "DB1.MDB";
    QTest::addRow("/dev/zero") << Kind::Zero << "DB1.MDB";
    QTest::addRow("socket") << Kind::Socket << "DB1.MDB";
    QTest::addRow("fifo journal") << Kind::Fifo << "DB1.MDB-journal";
    QTest::addRow("/dev/zero journal") << Kind::Zero << "DB1.MDB-journal";
    QTest::addRow("fifo write-ahead log") << Kind::Fifo << "DB1.MDB-wal";
}

// DB1.MDB or its journal a pipe or a device: the statement fails through the usual box, nothing
// waits (SQLite opens a journal it finds to see whether it must roll it back).
void TestHostileFiles::databaseFile()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    FakeSeams seams;
    AppFolderFixture app;
    const QString path = app.path(name);
    QFile::remove(path);
    makeAt(path, kind);
    const CaseMeter meter;
    QString result;
    OpenSql(QStringLiteral("select count(*) from TaskAlarm"), result, DataModule1->ADOQuery1);
    const QString expected
        = path + QStringLiteral(" is not a regular file and is not opened\r\n错误");
    QCOMPARE(result, expected);
    QCOMPARE(seams.messages.texts(),
        (QStringList { expected, QStringLiteral("select count(*) from TaskAlarm") }));
    QVERIFY(!DataModule1->ADOConnection1.connected());
}

void TestHostileFiles::databaseInHostileFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<bool>("throughLink"); // the program sees the folder through a short link
    const QByteArray part(200, 'p');
    QTest::addRow("600 bytes") << part + '/' + part + '/' + part << false;
    QTest::addRow("3000 bytes") << QByteArray(part + '/').repeated(15) << false;
    QTest::addRow("not UTF-8") << QByteArray("caf\xe9-\xff\xfe") << false;
    QTest::addRow("not UTF-8 and long")
        << QByteArray("\xc3\x28/") + QByteArray(part + '/').repeated(4) << false;
    QTest::addRow("percent, question mark, hash") << QByteArray("a%20b?c#d&vfs=x") << false;
    QTest::addRow("short link to 600 bytes") << part + '/' + part + '/' + part << true;
}

// The database opens from a folder whose path SQLite cannot take as it is; the rows go into the
// file in that folder, not into one of a similar name.
void TestHostileFiles::databaseInHostileFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(bool, throughLink);
    FakeSeams seams;
    AppFolderFixture app;
    const QByteArray base = QFile::encodeName(app.folder());
    QByteArray made = base;
    for (const QByteArray &part : folder.split('/')) {
        if (part.isEmpty())
            continue;
        made += part + '/';
        QVERIFY2(::mkdir(made.constData(), 0700) == 0, made.constData());
    }
    const QByteArray link = base + "short";
    if (throughLink)
        QCOMPARE(::symlink(made.constData(), link.constData()), 0);
    // The folder as Qt would give it (odd bytes replaced), known by its real bytes.
    const QString text = throughLink ? QFile::decodeName(link + '/') : QFile::decodeName(made);
    if (!throughLink)
        registerFolderBytes(text, made);
    {
        QFile source(app.path(QStringLiteral("DB1.MDB")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const int fd
            = ::open(QByteArray(made + "DB1.MDB").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const CaseMeter meter;
    TDataModule1 module;
    DataModule1 = &module;
    module.ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + text
        + QStringLiteral("DB1.MDB;Persist Security Info=False"));
    AppFolder = text;
    const QString title = QStringLiteral("row-in-the-hostile-folder");
    QVERIFY(TCalendar().AddOnceReminder(
        title, QStringLiteral("t"), {}, {}, QDateTime(QDate(2024, 3, 5), QTime(9, 0))));
    QString result;
    OpenSql(QStringLiteral("select title from TaskAlarm"), result, module.ADOQuery1);
    QCOMPARE(result, QStringLiteral("Success"));
    QCOMPARE(module.ADOQuery1.fieldAsString(0), title);
    module.ADOConnection1.close();
    QVERIFY(seams.messages.shown.isEmpty());
    DataModule1 = app.dataModule();
    AppFolder = app.folder();

    // The row is in the file of that folder, and only there.
    auto fileHolds = [&title](const QByteArray &file) {
        const int fd = ::open(file.constData(), O_RDONLY);
        if (fd < 0)
            return false;
        QByteArray bytes(1 << 20, '\0');
        const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
        ::close(fd);
        return n > 0 && bytes.left(n).contains(title.toLatin1());
    };
    QVERIFY(fileHolds(made + "DB1.MDB"));
    QVERIFY(!fileHolds(base + "DB1.MDB"));

    // Qt cannot name these folders to remove them; their bytes can.
    if (throughLink)
        QCOMPARE(::unlink(link.constData()), 0);
    QCOMPARE(::unlink(QByteArray(made + "DB1.MDB").constData()), 0);
    while (made.size() > base.size()) {
        QCOMPARE(::rmdir(made.constData()), 0);
        made.truncate(made.lastIndexOf('/', made.size() - 2) + 1);
    }
}

// The settings and a sound in a program folder whose name is not UTF-8 are found by its bytes.
void TestHostileFiles::filesInNonUtf8Folder()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    const QByteArray folder = QFile::encodeName(app.folder()) + "na\xefve-\xff/";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    auto write = [&folder](const char *name, const QByteArray &content) {
        const int fd = ::open(QByteArray(folder + name).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
        ::close(fd);
    };
    write("cfg.ini", "[WallPaper]\nWheel Interval=600\n");
    write("s.wav", "RIFF");
    const QString text = QFile::decodeName(folder);
    QVERIFY(!QFile::exists(text + QStringLiteral("cfg.ini"))); // the text alone names nothing
    registerFolderBytes(text, folder);
    AppFolder = text;
    QCOMPARE(TCalendar().ReadWheelInterval(), QStringLiteral("600"));
    FakePlayer player;
    PlaySoundFile(text + QStringLiteral("s.wav"), player);
    QCOMPARE(player.calls,
        (QStringList { QStringLiteral("open(%1s.wav)").arg(text), QStringLiteral("play") }));
    AppFolder = app.folder();
    for (const char *name : { "cfg.ini", "s.wav" })
        QCOMPARE(::unlink(QByteArray(folder + name).constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}

QTEST_MAIN(TestHostileFiles)
#include "test_hostilefiles.moc"
