// The battery of hostile pictures through the real rendering path (the file opened by name, the
// worker thread, the decoders, tmp.bmp and the history), each case in a child process whose address
// space may grow by no more than the picture budget and a margin: a case that needs more fails
// there instead of passing. Each case's outcome, time and memory are checked and summed up by
// class.
#include "core/Data.h"
#include "core/Picture.h"
#include "core/WallpaperRender.h"
#include "tests/support/Fakes.h"
#include "tests/support/MalformedPictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tockel::test;

Q_DECLARE_METATYPE(tockel::test::MalformedPicture)

namespace {

// What the address space may grow by while a picture renders: the budget, and room for the
// worker thread's stack, the database and the sanitizers' bookkeeping.
constexpr quint64 AddressSpaceMargin = 64ull << 20;

// A field of /proc/self/status, in kB.
quint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toULongLong();
    }
    return 0;
}

struct ChildReport
{
    bool finished = false; // the child ran to its end and wrote its report
    QString result;
    bool unloadable = false;
    QString error;
    qint64 microseconds = 0;
    quint64 peakGrowthKb = 0; // growth of the peak resident size during the rendering
    QString failure; // how the child ended otherwise
};

// Renders the picture in a child process with its address space capped.
ChildReport renderInChild(const QString &path)
{
    ChildReport report;
    int fds[2];
    if (::pipe(fds) != 0) {
        report.failure = QStringLiteral("no pipe");
        return report;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const quint64 now = statusKb("VmSize") * 1024;
        const rlimit cap { rlim_t(now + tockel::picture::MaxMemory + AddressSpaceMargin),
            rlim_t(now + tockel::picture::MaxMemory + AddressSpaceMargin) };
        ::setrlimit(RLIMIT_AS, &cap);
        const quint64 peakBefore = statusKb("VmHWM");
        QElapsedTimer timer;
        timer.start();
        const tockel::WallpaperRender render = tockel::renderWallpaper(path);
        const qint64 elapsed = timer.nsecsElapsed() / 1000;
        const quint64 peakAfter = statusKb("VmHWM");
        const QByteArray line = render.result.toUtf8() + '\t' + (render.unloadable ? "1" : "0")
            + '\t' + QByteArray::number(elapsed) + '\t'
            + QByteArray::number(peakAfter - qMin(peakAfter, peakBefore)) + '\t'
            + QByteArray::fromStdString(render.error).replace('\n', ' ') + '\n';
        const bool written = ::write(fds[1], line.constData(), size_t(line.size())) == line.size();
        ::_exit(written ? 0 : 3);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        report.failure = QStringLiteral("no child");
        return report;
    }
    QByteArray received;
    char buffer[4096];
    pollfd wait { fds[0], POLLIN, 0 };
    for (;;) {
        const int ready = ::poll(&wait, 1, 240'000);
        if (ready <= 0) {
            ::kill(pid, SIGKILL);
            report.failure = QStringLiteral("no answer within 240 s");
            break;
        }
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, qsizetype(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFSIGNALED(status)) {
        report.failure = QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
        return report;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.failure = QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
        return report;
    }
    if (received.endsWith('\n'))
        received.chop(1);
    const QList<QByteArray> fields = received.split('\t');
    if (fields.size() < 5) {
        report.failure = QStringLiteral("no report");
        return report;
    }
    report.finished = true;
    report.result = QString::fromUtf8(fields[0]);
    report.unloadable = fields[1] == "1";
    report.microseconds = fields[2].toLongLong();
    report.peakGrowthKb = fields[3].toULongLong();
    report.error = QString::fromUtf8(fields[4]);
    return report;
}

struct ClassSummary
{
    int cases = 0;
    int rendered = 0;
    int refused = 0;
    qint64 worstMicroseconds = 0;
    QString slowest;
    quint64 worstKb = 0;
    QString largest;
};

QMap<int, ClassSummary> &summaries()
{
    static QMap<int, ClassSummary> map;
    return map;
}

} // namespace

class TestPictureBattery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void battery_data();
    void battery();
    void cleanupTestCase();
};

void TestPictureBattery::battery_data()
{
    QTest::addColumn<MalformedPicture>("picture");
    for (const MalformedPicture &picture : malformedPictures())
        QTest::newRow(qPrintable(picture.name)) << picture;
}

void TestPictureBattery::battery()
{
    QFETCH(MalformedPicture, picture);
    FakeSeams seams;
    AppFolderFixture app;
    const QString path = app.path(QStringLiteral("WallPaper/") + picture.name);
    app.writeFile(QStringLiteral("WallPaper/.keep"), QByteArray());
    QVERIFY(picture.write(path));
    // The child must not share an open database with this process.
    DataModule1->ADOConnection1.close();

    const ChildReport report = renderInChild(path);
    QVERIFY2(report.finished, qPrintable(report.failure));
    const QString tmp = app.path(QStringLiteral("tmp.bmp"));
    const auto history = app.rows(QStringLiteral("select filename from HveApp"));
    if (picture.rendered) {
        QVERIFY2(report.result == tmp, qPrintable(report.error));
        QVERIFY(!report.unloadable);
        QCOMPARE(QImage(tmp, "BMP").size(), picture.size);
        QCOMPARE(history, QList<QStringList> { { path } });
    } else {
        QCOMPARE(report.result, QStringLiteral("false"));
        QVERIFY(report.unloadable);
        QVERIFY2(report.error.contains(picture.reason), qPrintable(report.error));
        QVERIFY(!QFile::exists(tmp));
        QVERIFY(history.isEmpty());
    }
    QVERIFY(seams.messages.shown.isEmpty());

    ClassSummary &summary = summaries()[int(picture.kind)];
    ++summary.cases;
    ++(picture.rendered ? summary.rendered : summary.refused);
    if (report.microseconds > summary.worstMicroseconds) {
        summary.worstMicroseconds = report.microseconds;
        summary.slowest = picture.name;
    }
    if (report.peakGrowthKb > summary.worstKb) {
        summary.worstKb = report.peakGrowthKb;
        summary.largest = picture.name;
    }
    qInfo("%s: %s in %.3f s, peak +%.1f MB", qPrintable(picture.name),
        picture.rendered ? "rendered"
                         : qPrintable(QStringLiteral("refused (%1)").arg(report.error)),
        double(report.microseconds) / 1e6, double(report.peakGrowthKb) / 1024);
}

void TestPictureBattery::cleanupTestCase()
{
    qInfo("%-44s %5s %9s %9s %s", "class", "cases", "worst s", "worst MB", "outcome");
    for (auto it = summaries().cbegin(); it != summaries().cend(); ++it) {
        const ClassSummary &s = it.value();
        qInfo("%-44s %5d %9.3f %9.1f %d rendered, %d refused (slowest %s, largest %s)",
            className(tockel::test::PictureClass(it.key())), s.cases,
            double(s.worstMicroseconds) / 1e6, double(s.worstKb) / 1024, s.rendered, s.refused,
            qPrintable(s.slowest), qPrintable(s.largest));
    }
}

QTEST_GUILESS_MAIN(TestPictureBattery)
#include "test_picture_battery.moc"
