// The change notice on a real X server: the root window's background, its published pixmap, the
// freeing of the previous one, and the desktop-window test, on an Xvfb of 1024 x 768 of its own.
#include "platform/linux/CommandRunner.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/X11Desktop.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/uio.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace tockel;

namespace {

// Deleter for xcb replies, which libxcb allocates with malloc and leaves to the caller to free
// with free.
struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Runner whose run returns a default Result, so no external program is started while the desktop
// code is under test.
class NoCommands : public CommandRunner
{
public:
    Result run(const QString &, const QStringList &) override { return {}; }
};

const QRgb Red = qRgb(255, 0, 0);
const QRgb Green = qRgb(0, 255, 0);
const QRgb Blue = qRgb(0, 0, 255);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// A picture in four coloured quarters: red, green / blue, white.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y, bottom ? (right ? White : Blue) : (right ? Green : Red));
        }
    }
    return image;
}

} // namespace

class TestRootWallpaperX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pictureCentredOnRoot();
    void pixmapPublishedInBothProperties();
    void secondChangeFreesFirstPixmap();
    void foreignPixmapIsKept();
    void centredOnEachMonitor();
    void ownPictureOnMonitorsOfItsSize();
    void tiledFromMonitorCorner();
    void unreadablePictureLeavesBlack();
    void desktopWindow_data();
    void desktopWindow();
    void shellSetterPaintsRootWithoutDesktopProgram_data();
    void shellSetterPaintsRootWithoutDesktopProgram();
    void outputsAndWorkspaces();

private:
    void sync();
    void setMonitor(const xcb_randr_monitor_info_t *info);
    // Makes the screen's monitors these rectangles (skips without RandR monitors).
    void splitIntoMonitors(const QList<QRect> &rects);
    xcb_atom_t atom(const char *name);
    xcb_pixmap_t rootProperty(const char *name);
    QImage grab(xcb_drawable_t drawable);
    void apply(const QImage &picture, const QString &tile = QStringLiteral("0"));
    bool pixmapExists(xcb_pixmap_t pixmap);

    QProcess m_xvfb;
    QTemporaryDir m_dir;
    std::unique_ptr<NoCommands> m_runner;
    std::unique_ptr<LinuxDesktop> m_desktop;
    xcb_connection_t *m_c = nullptr;
    xcb_screen_t *m_screen = nullptr;
    std::vector<xcb_window_t> m_windows;
    std::vector<xcb_atom_t> m_monitors;
};

// Xvfb writes the display number followed by a newline to stdout (descriptor 1); output is read
// until that newline arrives or a 10 s wait runs out.
void TestRootWallpaperX11::initTestCase()
{
    {
        // A display of its own, of a known size, whose monitors the test may change. Xvfb picks a
        // free display number and writes it to the descriptor given; it ends with the test, also
        // when the test is killed.
        m_xvfb.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_xvfb.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-noreset"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QVERIFY2(m_xvfb.waitForStarted(), "Xvfb does not start");
        QByteArray number;
        while (!number.contains('\n') && m_xvfb.waitForReadyRead(10000))
            number += m_xvfb.readAllStandardOutput();
        QVERIFY2(number.contains('\n'), "Xvfb gave no display number");
        // The display number is published through DISPLAY, so both the test's own connection and
        // the code under test connect to this server.
        qputenv("DISPLAY", ':' + number.trimmed());
    }
    // These are cleared so the calling session's desktop and Wayland settings cannot steer the
    // code under test.
    for (const char *name : { "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY" })
        qunsetenv(name);

    int screenNumber = 0;
    m_c = xcb_connect(nullptr, &screenNumber);
    QVERIFY(!xcb_connection_has_error(m_c));
    auto it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    m_screen = it.data;
    QVERIFY(m_screen);
    // grab copies pixels in the 32-bit layout that depth 24 gives, so any other depth would make
    // every pixel comparison meaningless.
    QCOMPARE(m_screen->root_depth, uint8_t(24));

    m_runner = std::make_unique<NoCommands>();
    // The desktop's settings file lies in the temporary directory, so each run starts without
    // earlier values.
    m_desktop
        = std::make_unique<LinuxDesktop>(m_dir.path() + QStringLiteral("/desktop.ini"), *m_runner);
}

void TestRootWallpaperX11::cleanupTestCase()
{
    // The desktop object goes first, while the connection and the server it may still use are
    // alive.
    m_desktop.reset();
    if (m_c)
        xcb_disconnect(m_c);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
}

// Each test starts with empty lists, so cleanup only undoes what that test created.
void TestRootWallpaperX11::init()
{
    m_windows.clear();
    m_monitors.clear();
}

void TestRootWallpaperX11::cleanup()
{
    // Only top-level windows are recorded; destroying them also destroys the children
    // desktopWindow creates inside them.
    for (const xcb_window_t w : m_windows)
        xcb_destroy_window(m_c, w);
    for (const xcb_atom_t name : m_monitors)
        xcb_randr_delete_monitor(m_c, m_screen->root, name);
    // Waits until the server has processed the deletions, so the next test does not see leftover
    // windows or monitors.
    sync();
}

// A GetInputFocus round trip: once its reply arrives, the server has handled every earlier request
// on this connection. The reply itself is freed at once.
void TestRootWallpaperX11::sync()
{
    Reply<xcb_get_input_focus_reply_t>(
        xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

void TestRootWallpaperX11::setMonitor(const xcb_randr_monitor_info_t *info)
{
    // Sent by hand: this libxcb's generated xcb_randr_set_monitor miscounts the request's length.
    xcb_randr_set_monitor_request_t header {};
    header.window = m_screen->root;
    // xcb_send_request may write into the two iovecs before the pointer it is given, so the
    // request starts at parts + 2 and slots 0 and 1 stay free for it.
    iovec parts[4];
    parts[2].iov_base = &header;
    parts[2].iov_len = sizeof(header);
    parts[3].iov_base = const_cast<xcb_randr_monitor_info_t *>(info);
    // The monitor info is followed by nOutput 32-bit output ids; with one output this is
    // sizeof(info) + 4 bytes.
    parts[3].iov_len = sizeof(*info) + info->nOutput * sizeof(xcb_randr_output_t);
    // Two iovecs, RandR's extension, the SetMonitor minor opcode, and isvoid 1 because the request
    // has no reply; with flags 0, libxcb fills in the opcodes and length.
    const xcb_protocol_request_t request { 2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1 };
    xcb_send_request(m_c, 0, parts + 2, &request);
}

xcb_atom_t TestRootWallpaperX11::atom(const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_pixmap_t TestRootWallpaperX11::rootProperty(const char *name)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, m_screen->root, atom(name), XCB_ATOM_PIXMAP, 0, 1), nullptr));
    // Only a property of type PIXMAP with exactly one 32-bit item (4 bytes) counts; anything else,
    // including an absent property, yields XCB_NONE.
    if (!reply || reply->type != XCB_ATOM_PIXMAP || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t *>(xcb_get_property_value(reply.get()));
}

bool TestRootWallpaperX11::pixmapExists(xcb_pixmap_t pixmap)
{
    // GetGeometry fails on an id that names no drawable, so a null reply means the pixmap was
    // freed or never existed.
    Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, pixmap), nullptr));
    return bool(reply);
}

QImage TestRootWallpaperX11::grab(xcb_drawable_t drawable)
{
    const int w = m_screen->width_in_pixels;
    const int h = m_screen->height_in_pixels;
    // Reads the whole screen area with plane mask ~0u, meaning all planes, in Z format.
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(m_c,
        xcb_get_image(
            m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, uint16_t(w), uint16_t(h), ~0u),
        nullptr));
    // At 1024 x 768 a full image is 3145728 bytes; a short reply or an error gives a null QImage.
    if (!reply || xcb_get_image_data_length(reply.get()) != w * h * 4)
        return {};
    // Depth 24 in 32-bit pixels, least significant byte first: the layout of Format_RGB32.
    QImage image(w, h, QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(reply.get());
    for (int y = 0; y < h; ++y)
        memcpy(image.scanLine(y), data + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    return image;
}

void TestRootWallpaperX11::apply(const QImage &picture, const QString &tile)
{
    const QString path = m_dir.path() + QStringLiteral("/tmp.bmp");
    // The old file is removed first, so a null picture leaves no file at the path the settings
    // name.
    QFile::remove(path);
    if (!picture.isNull())
        QVERIFY(picture.save(path, "BMP"));
    m_desktop->writeDesktopValue(QStringLiteral("TileWallPaper"), tile);
    m_desktop->writeDesktopValue(QStringLiteral("WallPaper"), path);
    m_desktop->writeDesktopValue(QStringLiteral("WallPaperStyle"), QStringLiteral("0"));
    // The change notice is sent after all three values are written, so it sees them together;
    // waitForChanges then waits up to 10 s for the result.
    m_desktop->sendWallpaperChange();
    QVERIFY(m_desktop->waitForChanges(10000));
}

void TestRootWallpaperX11::pictureCentredOnRoot()
{
    apply(quarters(200, 100));
    const QImage root = grab(m_screen->root);
    QVERIFY(!root.isNull());
    // 1024 × 768: the picture lies from (412, 334) to (611, 433).
    QCOMPARE(root.pixel(412, 334), Red);
    QCOMPARE(root.pixel(611, 334), Green);
    QCOMPARE(root.pixel(412, 433), Blue);
    QCOMPARE(root.pixel(611, 433), White);
    // (511, 383) is the last pixel of the red quarter (412 + 99, 334 + 49); one step down and
    // right crosses into white.
    QCOMPARE(root.pixel(511, 383), Red);
    QCOMPARE(root.pixel(512, 384), White);
    // Each point lies one pixel outside an edge of the picture, or at a screen corner, where the
    // background stays black.
    for (const QPoint p : { QPoint(411, 334), QPoint(612, 433), QPoint(412, 333), QPoint(611, 434),
             QPoint(0, 0), QPoint(1023, 767) })
        QCOMPARE(root.pixel(p), Black);
    // The published pixmap holds the same picture.
    QCOMPARE(grab(rootProperty("_XROOTPMAP_ID")), root);
}

void TestRootWallpaperX11::pixmapPublishedInBothProperties()
{
    apply(quarters(10, 10));
    const xcb_pixmap_t pixmap = rootProperty("_XROOTPMAP_ID");
    QVERIFY(pixmap != XCB_NONE);
    QCOMPARE(rootProperty("ESETROOT_PMAP_ID"), pixmap);
    // The published pixmap must cover the whole screen at the root's depth, not just the 10 x 10
    // picture.
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, pixmap), nullptr));
    QVERIFY(geometry);
    QCOMPARE(geometry->width, m_screen->width_in_pixels);
    QCOMPARE(geometry->height, m_screen->height_in_pixels);
    QCOMPARE(geometry->depth, m_screen->root_depth);
}

void TestRootWallpaperX11::secondChangeFreesFirstPixmap()
{
    apply(quarters(10, 10));
    const xcb_pixmap_t first = rootProperty("_XROOTPMAP_ID");
    QVERIFY(pixmapExists(first));
    apply(quarters(20, 20));
    const xcb_pixmap_t second = rootProperty("_XROOTPMAP_ID");
    // A new pixmap is created per change; the first must be gone after the second, so repeated
    // changes do not accumulate pixmaps on the server.
    QVERIFY(second != first);
    QVERIFY(pixmapExists(second));
    QVERIFY(!pixmapExists(first));
}

void TestRootWallpaperX11::foreignPixmapIsKept()
{
    // Another program published its own pixmap in _XROOTPMAP_ID alone: it must not be ended.
    const xcb_pixmap_t foreign = xcb_generate_id(m_c);
    // A 4 x 4 pixmap is set only in _XROOTPMAP_ID, with ESETROOT_PMAP_ID left unset.
    xcb_create_pixmap(m_c, m_screen->root_depth, foreign, m_screen->root, 4, 4);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_screen->root, atom("_XROOTPMAP_ID"),
        XCB_ATOM_PIXMAP, 32, 1, &foreign);
    sync();
    apply(quarters(10, 10));
    // A connection error here would mean the code under test sent a request the server rejected.
    QVERIFY(!xcb_connection_has_error(m_c));
    QVERIFY(pixmapExists(foreign));
    QVERIFY(rootProperty("_XROOTPMAP_ID") != foreign);
    // The test created this pixmap, so it frees it itself.
    xcb_free_pixmap(m_c, foreign);
}

void TestRootWallpaperX11::splitIntoMonitors(const QList<QRect> &rects)
{
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(m_c, &xcb_randr_id);
    if (!randr || !randr->present)
        QSKIP("the X server has no RandR");
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(m_c, xcb_randr_query_version(m_c, 1, 5), nullptr));
    // Monitors need RandR 1.5; a server reporting any major version above 1 is accepted.
    if (!version || (version->major_version == 1 && version->minor_version < 5))
        QSKIP("the X server has no RandR monitors");
    Reply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            m_c, xcb_randr_get_screen_resources_current(m_c, m_screen->root), nullptr));
    QVERIFY(
        resources && xcb_randr_get_screen_resources_current_outputs_length(resources.get()) > 0);
    const xcb_randr_output_t output
        = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];

    // The first monitor takes the server's output, the others none.
    for (int i = 0; i < rects.size(); ++i) {
        const bool withOutput = i == 0;
        std::vector<uint8_t> buffer(sizeof(xcb_randr_monitor_info_t) + sizeof(xcb_randr_output_t));
        auto *info = reinterpret_cast<xcb_randr_monitor_info_t *>(buffer.data());
        const QByteArray name = "TOCKEL-" + QByteArray::number(i);
        info->name = atom(name.constData());
        info->primary = withOutput;
        info->automatic = 0;
        info->nOutput = withOutput ? 1 : 0;
        info->x = int16_t(rects[i].x());
        info->y = int16_t(rects[i].y());
        info->width = uint16_t(rects[i].width());
        info->height = uint16_t(rects[i].height());
        // 254 / 960 equals 25.4 / 96, sizing each monitor at 96 pixels per inch in integer math:
        // 512 pixels give 135 mm.
        info->width_in_millimeters = uint32_t(rects[i].width() * 254 / 960);
        info->height_in_millimeters = uint32_t(rects[i].height() * 254 / 960);
        if (withOutput)
            memcpy(buffer.data() + sizeof(xcb_randr_monitor_info_t), &output, sizeof(output));
        setMonitor(info);
        // Recorded so cleanup deletes the monitor after the test.
        m_monitors.push_back(info->name);
    }
    sync();
    // After the sync, the code under test must report exactly these rectangles in this order.
    QCOMPARE(x11::monitors(), rects);
}

void TestRootWallpaperX11::centredOnEachMonitor()
{
    // Two monitors side by side.
    splitIntoMonitors({ QRect(0, 0, 512, 768), QRect(512, 0, 512, 768) });
    // A skip or failure inside splitIntoMonitors only leaves that helper, so the test returns here
    // itself.
    if (QTest::currentTestFailed() || m_monitors.empty())
        return;

    apply(quarters(100, 100));
    const QImage root = grab(m_screen->root);
    // Each 512-wide monitor centres the 100 x 100 picture at (512 - 100) / 2 = 206 within it: x
    // 206 on the left monitor, 512 + 206 = 718 on the right, with y (768 - 100) / 2 = 334.
    for (const int left : { 206, 718 }) {
        QCOMPARE(root.pixel(left, 334), Red);
        QCOMPARE(root.pixel(left + 99, 433), White);
        QCOMPARE(root.pixel(left - 1, 334), Black);
        QCOMPARE(root.pixel(left + 100, 433), Black);
    }
    // The screen's centre lies on the seam between the two monitors, outside both pictures.
    QCOMPARE(root.pixel(512, 384), Black);
}

void TestRootWallpaperX11::ownPictureOnMonitorsOfItsSize()
{
    // A wide monitor, a narrow one, and another wide one below the first.
    splitIntoMonitors({ QRect(0, 0, 640, 384), QRect(640, 0, 384, 768), QRect(0, 384, 640, 384) });
    if (QTest::currentTestFailed() || m_monitors.empty())
        return;
    QImage common(100, 100, QImage::Format_RGB32);
    common.fill(Green);
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Red);
    // The map keys pictures by monitor size written as width x height; the two 640 x 384 monitors
    // match it and the 384 x 768 one does not.
    QVERIFY(x11::setRootWallpaper(common, false, { { QStringLiteral("640x384"), wide } }));
    sync();
    const QImage root = grab(m_screen->root);
    // Each wide monitor shows its own picture, centred on it; the narrow one the common picture.
    for (const QPoint centre : { QPoint(320, 192), QPoint(320, 576) }) {
        QCOMPARE(root.pixel(centre), Red);
        // The 200 x 100 picture spans centre - (100, 50) to centre + (99, 49), e.g. x 220 to 419
        // around 320.
        QCOMPARE(root.pixel(centre + QPoint(-100, -50)), Red);
        QCOMPARE(root.pixel(centre + QPoint(99, 49)), Red);
        QCOMPARE(root.pixel(centre + QPoint(-101, 0)), Black);
        QCOMPARE(root.pixel(centre + QPoint(100, 0)), Black);
    }
    // The narrow monitor starts at x 640; its 100 x 100 picture is placed at 640 + (384 - 100) / 2
    // = 782 and (768 - 100) / 2 = 334, with centre (832, 384).
    QCOMPARE(root.pixel(832, 384), Green);
    QCOMPARE(root.pixel(782, 334), Green);
    QCOMPARE(root.pixel(781, 334), Black);
}

void TestRootWallpaperX11::tiledFromMonitorCorner()
{
    const QImage picture = quarters(100, 80);
    apply(picture, QStringLiteral("1"));
    const QImage root = grab(m_screen->root);
    for (const QPoint p :
        { QPoint(0, 0), QPoint(99, 79), QPoint(150, 90), QPoint(1023, 767), QPoint(512, 384) })
        QCOMPARE(root.pixel(p), picture.pixel(p.x() % 100, p.y() % 80));
}

void TestRootWallpaperX11::unreadablePictureLeavesBlack()
{
    // A valid picture is applied first, so the check below shows that the unreadable file replaced
    // it rather than leaving it in place.
    apply(quarters(50, 50));
    const QString path = m_dir.path() + QStringLiteral("/tmp.bmp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a bitmap");
    file.close();
    m_desktop->sendWallpaperChange();
    QVERIFY(m_desktop->waitForChanges(10000));
    const QImage root = grab(m_screen->root);
    QCOMPARE(root.pixel(512, 384), Black);
    // Even with an unreadable picture, both properties still name the same pixmap.
    QCOMPARE(rootProperty("ESETROOT_PMAP_ID"), rootProperty("_XROOTPMAP_ID"));
}

void TestRootWallpaperX11::desktopWindow_data()
{
    // depth: 0 = child of the root, 1 = inside a frame, 2 = inside a window inside a frame.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<bool>("parentsMapped");
    QTest::addColumn<bool>("active");
    QTest::addRow("none") << false << 0 << true << true << false;
    QTest::addRow("desktop window on the root") << true << 0 << true << true << true;
    QTest::addRow("unmapped desktop window") << true << 0 << false << true << false;
    QTest::addRow("desktop window in a frame") << true << 1 << true << true << true;
    QTest::addRow("desktop window in a hidden frame") << true << 1 << true << false << false;
    QTest::addRow("desktop window two levels down") << true << 2 << true << true << false;
}

void TestRootWallpaperX11::desktopWindow()
{
    QFETCH(bool, typed);
    QFETCH(int, depth);
    QFETCH(bool, mapped);
    QFETCH(bool, parentsMapped);
    QFETCH(bool, active);
    // Before any window exists, the desktop reports no active desktop; this guards against windows
    // left over from another row.
    QVERIFY(!m_desktop->isActiveDesktopOn());

    xcb_window_t parent = m_screen->root;
    // Builds a chain of depth + 1 nested windows; only the innermost gets the type and class under
    // test.
    for (int level = 0; level <= depth; ++level) {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 100, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        const bool last = level == depth;
        if (last) {
            const xcb_atom_t type
                = atom(typed ? "_NET_WM_WINDOW_TYPE_DESKTOP" : "_NET_WM_WINDOW_TYPE_NORMAL");
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                XCB_ATOM_ATOM, 32, 1, &type);
            // WM_CLASS holds an instance and a class name, each NUL-terminated; sizeof includes
            // the final NUL, so both are sent.
            const char windowClass[] = "desktop_window\0Caja";
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                8, sizeof windowClass, windowClass);
        }
        // The innermost window follows mapped, its ancestors parentsMapped; the rows expect
        // activity only when all are mapped and the typed window is at most one level below a root
        // child.
        if (last ? mapped : parentsMapped)
            xcb_map_window(m_c, w);
        if (level == 0)
            m_windows.push_back(w);
        parent = w;
    }
    sync();
    QCOMPARE(m_desktop->isActiveDesktopOn(), active);
    // The setter is chosen by the desktop window's class.
    const QStringList classes = active
        ? QStringList { QStringLiteral("desktop_window"), QStringLiteral("Caja") }
        : QStringList();
    // Class names are reported only when an active desktop window is found; otherwise the list is
    // empty.
    QCOMPARE(x11::desktopWindowClasses(), classes);
}

void TestRootWallpaperX11::shellSetterPaintsRootWithoutDesktopProgram_data()
{
    QTest::addColumn<QString>("currentDesktop");
    QTest::addRow("LXDE without pcmanfm") << "LXDE";
    QTest::addRow("XFCE without xfdesktop") << "XFCE";
    QTest::addRow("no desktop named") << "";
}

void TestRootWallpaperX11::shellSetterPaintsRootWithoutDesktopProgram()
{
    QFETCH(QString, currentDesktop);
    // Each row names a different current desktop; in none of them is any desktop window present,
    // so the root itself must be painted.
    qputenv("XDG_CURRENT_DESKTOP", currentDesktop.toUtf8());
    const QString path = m_dir.path() + QStringLiteral("/tmp.bmp");
    QFile::remove(path);
    QVERIFY(quarters(200, 100).save(path, "BMP"));
    m_desktop->setShellWallpaper(path);
    QVERIFY(m_desktop->waitForChanges(10000));
    // Unset straight after the change, so later tests see no desktop name.
    qunsetenv("XDG_CURRENT_DESKTOP");
    const QImage root = grab(m_screen->root);
    // Same centred 200 x 100 bounds as pictureCentredOnRoot: (412, 334) to (611, 433).
    QCOMPARE(root.pixel(412, 334), Red);
    QCOMPARE(root.pixel(611, 433), White);
    QCOMPARE(root.pixel(0, 0), Black);
    QVERIFY(rootProperty("_XROOTPMAP_ID") != XCB_NONE);
}

void TestRootWallpaperX11::outputsAndWorkspaces()
{
    // Xvfb has one RandR output, named "screen".
    QCOMPARE(x11::outputNames(), QStringList { QStringLiteral("screen") });
    // Without _NET_NUMBER_OF_DESKTOPS on the root the count is 0, and it returns to 0 once the
    // property is deleted.
    QCOMPARE(x11::workspaceCount(), 0);
    const uint32_t three = 3;
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_screen->root, atom("_NET_NUMBER_OF_DESKTOPS"),
        XCB_ATOM_CARDINAL, 32, 1, &three);
    sync();
    QCOMPARE(x11::workspaceCount(), 3);
    xcb_delete_property(m_c, m_screen->root, atom("_NET_NUMBER_OF_DESKTOPS"));
    sync();
    QCOMPARE(x11::workspaceCount(), 0);
}

QTEST_GUILESS_MAIN(TestRootWallpaperX11)
#include "test_root_wallpaper_x11.moc"
