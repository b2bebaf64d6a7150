/*
 * Queries and paints the X11 desktop through xcb. Each public function opens its own Connection,
 * which disconnects when it goes out of scope, and asks the server directly: the windows typed as
 * desktop among the root's children and their children, their WM_CLASS texts, the connected RandR
 * outputs, the workspace count and the monitor rectangles, with the whole screen as the fallback.
 * setRootWallpaper paints a root-sized pixmap black, draws each monitor's picture into it centred
 * or tiled, converting pixels through a PixelLayout built from the root visual, then names the
 * pixmap in the root properties, makes it the root background and keeps it past the connection's
 * end.
 */
#include "platform/linux/X11Desktop.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tockel::x11 {

namespace {

// xcb replies and errors are malloc'd for the caller to free; Reply frees them on every return
// path.
struct FreeReply
{
    void operator()(void *p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

class Connection
{
public:
    // A null display name makes xcb use the DISPLAY environment variable and report its screen
    // number.
    Connection() { m_c = xcb_connect(nullptr, &m_screenNumber); }
    ~Connection() { xcb_disconnect(m_c); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return m_c && !xcb_connection_has_error(m_c); }
    xcb_connection_t *get() const { return m_c; }

    // Walks the setup's roots to index m_screenNumber; null when fewer screens are listed.
    xcb_screen_t *screen() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
            if (i == m_screenNumber)
                return it.data;
        }
        return nullptr;
    }

    // Waits until the server has handled every request sent so far.
    void sync() const
    {
        // A round trip: the server answers GetInputFocus only after the requests before it; the
        // reply is freed at once.
        Reply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

private:
    xcb_connection_t *m_c = nullptr;
    int m_screenNumber = 0;
};

// An existing atom, or XCB_ATOM_NONE.
xcb_atom_t existingAtom(xcb_connection_t *c, const char *name, bool onlyIfExists = true)
{
    // With onlyIfExists true the server creates no atom, so a name no client has used gives
    // XCB_ATOM_NONE; false creates it.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> childrenOf(xcb_connection_t *c, xcb_window_t window)
{
    // A failed query gives an empty list.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *first = xcb_query_tree_children(tree.get());
    return { first, first + xcb_query_tree_children_length(tree.get()) };
}

// Those of the windows that are viewable and typed as the desktop; the requests of all windows go
// out before the first answer is read.
std::vector<xcb_window_t> desktopWindowsOf(xcb_connection_t *c,
    const std::vector<xcb_window_t> &windows, xcb_atom_t typeAtom, xcb_atom_t desktopAtom)
{
    // Both requests for every window go out before any reply is read, so the whole list costs
    // about one round trip instead of one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> types;
    for (const xcb_window_t w : windows) {
        attributes.push_back(xcb_get_window_attributes(c, w));
        types.push_back(xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32));
    }
    std::vector<xcb_window_t> found;
    for (size_t i = 0; i < windows.size(); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        Reply<xcb_get_property_reply_t> t(xcb_get_property_reply(c, types[i], nullptr));
        // Unmapped windows and those without a 32-bit ATOM list in _NET_WM_WINDOW_TYPE are
        // skipped.
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || !t || t->type != XCB_ATOM_ATOM
            || t->format != 32)
            continue;
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(t.get()));
        // The value length is in bytes, so 8 bytes give 2 atoms; at most 32 atoms are read, as
        // asked for above.
        const int count = xcb_get_property_value_length(t.get()) / 4;
        if (std::find(atoms, atoms + count, desktopAtom) != atoms + count)
            found.push_back(windows[i]);
    }
    return found;
}

// The desktop windows that are children of the root or of one of its children (a frame).
std::vector<xcb_window_t> desktopWindows(xcb_connection_t *c, xcb_window_t root)
{
    // When the server knows neither name, no window can carry the desktop type, so nothing is
    // queried.
    const xcb_atom_t typeAtom = existingAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktopAtom = existingAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    if (typeAtom == XCB_ATOM_NONE || desktopAtom == XCB_ATOM_NONE)
        return {};
    const std::vector<xcb_window_t> top = childrenOf(c, root);
    std::vector<xcb_window_t> found = desktopWindowsOf(c, top, typeAtom, desktopAtom);
    // Second level: the children of every top-level window, again asked for in one batch before
    // the replies are read.
    std::vector<xcb_query_tree_cookie_t> trees;
    for (const xcb_window_t w : top)
        trees.push_back(xcb_query_tree(c, w));
    std::vector<xcb_window_t> framed;
    for (const auto cookie : trees) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr));
        if (!tree)
            continue;
        const xcb_window_t *first = xcb_query_tree_children(tree.get());
        framed.insert(framed.end(), first, first + xcb_query_tree_children_length(tree.get()));
    }
    const std::vector<xcb_window_t> inFrames = desktopWindowsOf(c, framed, typeAtom, desktopAtom);
    found.insert(found.end(), inFrames.begin(), inFrames.end());
    return found;
}

QList<QRect> monitorsOf(xcb_connection_t *c, xcb_window_t root, const QRect &whole)
{
    QList<QRect> out;
    // RandR 1.5 lists monitors directly; 1.2 offers CRTCs to read one by one. Without RandR, or
    // with an older one, out stays empty.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // The server answers with the version it supports: 1.4 gives has15 false and has12 true.
        const bool has15 = version && (version->major_version > 1 || version->minor_version >= 5);
        const bool has12 = version && (version->major_version > 1 || version->minor_version >= 2);
        if (has15) {
            Reply<xcb_randr_get_monitors_reply_t> list(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
            if (list) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(list.get()); it.rem;
                     xcb_randr_monitor_info_next(&it))
                    out << QRect(it.data->x, it.data->y, it.data->width, it.data->height);
            }
        } else if (has12) {
            Reply<xcb_randr_get_screen_resources_current_reply_t> res(
                xcb_randr_get_screen_resources_current_reply(
                    c, xcb_randr_get_screen_resources_current(c, root), nullptr));
            if (res) {
                const xcb_randr_crtc_t *crtcs
                    = xcb_randr_get_screen_resources_current_crtcs(res.get());
                const int n = xcb_randr_get_screen_resources_current_crtcs_length(res.get());
                for (int i = 0; i < n; ++i) {
                    Reply<xcb_randr_get_crtc_info_reply_t> crtc(xcb_randr_get_crtc_info_reply(
                        c, xcb_randr_get_crtc_info(c, crtcs[i], res->config_timestamp), nullptr));
                    // A CRTC with no mode drives no part of the screen.
                    if (crtc && crtc->mode != XCB_NONE)
                        out << QRect(crtc->x, crtc->y, crtc->width, crtc->height);
                }
            }
        }
    }
    QList<QRect> visible;
    // Each rectangle is cut to the screen: a monitor at 1920,0 of 1920x1080 on a 3000x1080 screen
    // keeps 1080x1080. When nothing is left, the whole screen counts as one monitor.
    for (const QRect &r : out) {
        const QRect inside = r & whole;
        if (!inside.isEmpty())
            visible << inside;
    }
    return visible.isEmpty() ? QList<QRect> { whole } : visible;
}

// How pixels of the root window's depth and visual are laid out in a Z-format image.
struct PixelLayout
{
    // Set only for a TrueColor or DirectColor root visual with 16, 24 or 32 bits per pixel.
    bool valid = false;
    int bitsPerPixel = 0;
    // In bits: every image row is padded to a multiple of it.
    int scanlinePad = 32;
    bool msbFirst = false;
    uint8_t depth = 0;
    // Each table maps a channel value 0 to 255 to its bits already shifted into place, so a pixel
    // is the OR of three lookups.
    uint32_t red[256] = {};
    uint32_t green[256] = {};
    uint32_t blue[256] = {};

    int stride(int width) const
    {
        const qint64 bits = qint64(width) * bitsPerPixel;
        // Width 100 at 24 bits with pad 32 gives 2400 bits, 300 bytes; width 101 gives 2424 bits,
        // rounded up to 2432, 304 bytes.
        return int((bits + scanlinePad - 1) / scanlinePad * scanlinePad / 8);
    }
};

void fillChannel(uint32_t (&table)[256], uint32_t mask)
{
    // A zero mask leaves the table zero, so the channel adds nothing.
    if (!mask)
        return;
    // shift finds the mask's lowest bit and max its field's top value; for mask 0xF800, shift 11
    // and max 31, and v 128 gives (3968 + 127) / 255 = 16, rounded to nearest.
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint32_t max = mask >> shift;
    for (uint32_t v = 0; v < 256; ++v)
        table[v] = ((v * max + 127) / 255) << shift;
}

PixelLayout layoutOf(xcb_connection_t *c, const xcb_screen_t *screen)
{
    PixelLayout layout;
    const xcb_setup_t *setup = xcb_get_setup(c);
    layout.depth = screen->root_depth;
    layout.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // Bits per pixel can exceed the depth (depth 24 is often stored as 32); when several formats
    // match, the last one counts.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth) {
            layout.bitsPerPixel = f.data->bits_per_pixel;
            layout.scanlinePad = f.data->scanline_pad;
        }
    }
    const xcb_visualtype_t *visual = nullptr;
    // The root visual's entry holds the channel masks.
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual;
         xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    const int bpp = layout.bitsPerPixel;
    // Other layouts cannot be written by the byte loop in putImage, so the layout stays invalid
    // and setRootWallpaper leaves its pixmap black.
    if (!visual || (bpp != 16 && bpp != 24 && bpp != 32) || layout.scanlinePad < 8
        || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR
            && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR))
        return layout;
    fillChannel(layout.red, visual->red_mask);
    fillChannel(layout.green, visual->green_mask);
    fillChannel(layout.blue, visual->blue_mask);
    layout.valid = true;
    return layout;
}

// Sends the part src of the picture (Format_RGB32) to the drawable at dst, in bands of rows
// that fit the server's request size.
void putImage(xcb_connection_t *c, xcb_drawable_t drawable, xcb_gcontext_t gc, const QImage &image,
    const QRect &src, const QPoint &dst, const PixelLayout &layout)
{
    const int width = src.width();
    const int stride = layout.stride(width);
    // The maximum request length is in 4-byte units; 24 bytes go to the PutImage header, so 65535
    // units leave 262116 bytes.
    const qint64 maxBytes = qint64(xcb_get_maximum_request_length(c)) * 4 - 24;
    if (width <= 0 || stride <= 0 || stride > maxBytes)
        return;
    // Rows per request: with 262116 bytes and a 7680-byte stride (1920 pixels at 32 bits), 34
    // rows; never fewer than one.
    const int band = int(std::max<qint64>(1, std::min<qint64>(maxBytes / stride, src.height())));
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    std::vector<uint8_t> data(size_t(stride) * size_t(band));
    for (int y0 = 0; y0 < src.height(); y0 += band) {
        const int rows = std::min(band, src.height() - y0);
        // Zeroed each band so the padding at the end of each row is zero.
        std::fill(data.begin(), data.end(), uint8_t(0));
        for (int y = 0; y < rows; ++y) {
            const auto *in
                = reinterpret_cast<const QRgb *>(image.constScanLine(src.y() + y0 + y)) + src.x();
            uint8_t *out = data.data() + size_t(y) * size_t(stride);
            for (int x = 0; x < width; ++x, out += bytesPerPixel) {
                const QRgb p = in[x];
                const uint32_t v
                    = layout.red[qRed(p)] | layout.green[qGreen(p)] | layout.blue[qBlue(p)];
                for (int b = 0; b < bytesPerPixel; ++b) {
                    // Writes the value's bytes in the server's order: 0x123456 at 24 bits is 56 34
                    // 12 when LSB first, 12 34 56 when MSB first.
                    const int shift = layout.msbFirst ? (bytesPerPixel - 1 - b) * 8 : b * 8;
                    out[b] = uint8_t(v >> shift);
                }
            }
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, uint16_t(width), uint16_t(rows),
            int16_t(dst.x()), int16_t(dst.y() + y0), 0, layout.depth,
            uint32_t(size_t(stride) * size_t(rows)), data.data());
    }
}

void drawCentred(xcb_connection_t *c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage &image,
    const QList<QRect> &screens, const PixelLayout &layout)
{
    for (const QRect &m : screens) {
        // Centred on the monitor: a 2000-wide picture on a 1920-wide monitor at x 0 starts at -40;
        // shown is cut to the monitor and translated back, so pixels from x 40 of the picture are
        // sent.
        const QPoint at(
            m.x() + (m.width() - image.width()) / 2, m.y() + (m.height() - image.height()) / 2);
        const QRect shown = QRect(at, image.size()) & m;
        if (!shown.isEmpty())
            putImage(c, pixmap, gc, image, shown.translated(-at), shown.topLeft(), layout);
    }
}

void drawTiled(xcb_connection_t *c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage &image,
    const QList<QRect> &screens, const QSize &rootSize, const PixelLayout &layout,
    xcb_window_t root)
{
    // A tile larger than the screen shows only its top-left part.
    const QRect part(QPoint(0, 0), image.size().boundedTo(rootSize));
    // The tile pixmap is filled once; each monitor is then filled with it, the tile origin set at
    // the monitor's corner so each monitor starts with the tile's top-left.
    const xcb_pixmap_t tile = xcb_generate_id(c);
    xcb_create_pixmap(c, layout.depth, tile, root, uint16_t(part.width()), uint16_t(part.height()));
    putImage(c, tile, gc, image, part, QPoint(0, 0), layout);
    for (const QRect &m : screens) {
        const uint32_t values[] = { XCB_FILL_STYLE_TILED, tile, uint32_t(m.x()), uint32_t(m.y()) };
        xcb_change_gc(c, gc,
            XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X
                | XCB_GC_TILE_STIPPLE_ORIGIN_Y,
            values);
        const xcb_rectangle_t r { int16_t(m.x()), int16_t(m.y()), uint16_t(m.width()),
            uint16_t(m.height()) };
        xcb_poly_fill_rectangle(c, pixmap, gc, 1, &r);
    }
    xcb_free_pixmap(c, tile);
}

// The pixmap a root property names, or XCB_NONE.
xcb_pixmap_t pixmapProperty(xcb_connection_t *c, xcb_window_t root, xcb_atom_t atom)
{
    // An atom the server does not know was never set, so no pixmap is named.
    if (atom == XCB_ATOM_NONE)
        return XCB_NONE;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
    // Accepts only a single 32-bit PIXMAP item.
    if (!reply || reply->type != XCB_ATOM_PIXMAP || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4)
        return XCB_NONE;
    return *static_cast<const xcb_pixmap_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

bool hasDesktopWindow()
{
    Connection conn;
    if (!conn.ok() || !conn.screen())
        return false;
    return !desktopWindows(conn.get(), conn.screen()->root).empty();
}

QStringList desktopWindowClasses()
{
    Connection conn;
    if (!conn.ok() || !conn.screen())
        return {};
    xcb_connection_t *c = conn.get();
    QStringList classes;
    for (const xcb_window_t w : desktopWindows(c, conn.screen()->root)) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        // Only 8-bit text is read, at most 256 units of 4 bytes.
        if (!reply || reply->format != 8)
            continue;
        // Two texts, each ended by a zero byte: the instance name and the class name.
        const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
            xcb_get_property_value_length(reply.get()));
        // Splitting on zero bytes leaves an empty piece after the final one, which is dropped.
        for (const QByteArray &part : value.split('\0')) {
            if (!part.isEmpty())
                classes << QString::fromLocal8Bit(part);
        }
    }
    return classes;
}

QStringList outputNames()
{
    Connection conn;
    const xcb_screen_t *screen = conn.ok() ? conn.screen() : nullptr;
    if (!screen)
        return {};
    xcb_connection_t *c = conn.get();
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present)
        return {};
    Reply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 2), nullptr));
    // Versions below 1.2 lack the screen resource and output requests used below.
    if (!version || (version->major_version == 1 && version->minor_version < 2))
        return {};
    Reply<xcb_randr_get_screen_resources_current_reply_t> res(
        xcb_randr_get_screen_resources_current_reply(
            c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr));
    if (!res)
        return {};
    const xcb_randr_output_t *outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    QStringList names;
    for (int i = 0; i < n; ++i) {
        Reply<xcb_randr_get_output_info_reply_t> info(xcb_randr_get_output_info_reply(
            c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr));
        // Only outputs that show a part of the screen.
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
            continue;
        // The output name comes as a byte string with its length, read as UTF-8.
        names << QString::fromUtf8(
            reinterpret_cast<const char *>(xcb_randr_get_output_info_name(info.get())),
            xcb_randr_get_output_info_name_length(info.get()));
    }
    return names;
}

int workspaceCount()
{
    Connection conn;
    const xcb_screen_t *screen = conn.ok() ? conn.screen() : nullptr;
    if (!screen)
        return 0;
    xcb_connection_t *c = conn.get();
    const xcb_atom_t atom = existingAtom(c, "_NET_NUMBER_OF_DESKTOPS");
    if (atom == XCB_ATOM_NONE)
        return 0;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    // The first CARDINAL item of _NET_NUMBER_OF_DESKTOPS; 0 when it is unset or of another form.
    return int(*static_cast<const uint32_t *>(xcb_get_property_value(reply.get())));
}

QList<QRect> monitors()
{
    Connection conn;
    const xcb_screen_t *screen = conn.ok() ? conn.screen() : nullptr;
    if (!screen)
        return {};
    return monitorsOf(
        conn.get(), screen->root, QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
}

QString sizeKey(const QSize &size)
{
    // A 1920 by 1080 size gives "1920x1080", the key looked up in monitorPictures.
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

bool setRootWallpaper(const QImage &picture, bool tile, const SizedPictures &monitorPictures)
{
    Connection conn;
    const xcb_screen_t *screen = conn.ok() ? conn.screen() : nullptr;
    if (!screen)
        return false;
    xcb_connection_t *c = conn.get();
    const xcb_window_t root = screen->root;
    const QSize rootSize(screen->width_in_pixels, screen->height_in_pixels);

    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // A checked request: when the server refuses the pixmap, false is returned before anything on
    // the desktop changes.
    Reply<xcb_generic_error_t> error(xcb_request_check(c,
        xcb_create_pixmap_checked(c, screen->root_depth, pixmap, root, uint16_t(rootSize.width()),
            uint16_t(rootSize.height()))));
    if (error)
        return false;

    const xcb_gcontext_t gc = xcb_generate_id(c);
    // Black foreground fills the pixmap below, so parts no picture covers stay black; graphics
    // exposures are off so drawing sends no GraphicsExpose events.
    const uint32_t gcValues[] = { screen->black_pixel, 0 };
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, gcValues);
    const xcb_rectangle_t all { 0, 0, uint16_t(rootSize.width()), uint16_t(rootSize.height()) };
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);

    const PixelLayout layout = layoutOf(c, screen);
    // With no usable layout the wallpaper set is the black pixmap alone.
    if (layout.valid) {
        const QList<QRect> all = monitorsOf(c, root, QRect(QPoint(0, 0), rootSize));
        // The monitors grouped by the picture they show: their own size's, or the common one.
        QHash<QString, QList<QRect>> groups;
        // A monitor whose size has its own picture is grouped under that size, the rest under the
        // empty key: two 1920x1080 monitors and one 2560x1440 with only "2560x1440" in the map
        // give two groups.
        for (const QRect &m : all)
            groups[monitorPictures.contains(sizeKey(m.size())) ? sizeKey(m.size()) : QString()]
                << m;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            const QImage &shown = it.key().isEmpty() ? picture : monitorPictures[it.key()];
            // A null picture leaves its monitors black.
            if (shown.isNull())
                continue;
            // putImage reads each pixel as a 32-bit QRgb, which this format ensures.
            const QImage image = shown.convertToFormat(QImage::Format_RGB32);
            if (tile)
                drawTiled(c, pixmap, gc, image, it.value(), rootSize, layout, root);
            else
                drawCentred(c, pixmap, gc, image, it.value(), layout);
        }
    }
    xcb_free_gc(c, gc);

    // The previous setter's pixmap is freed only when both properties agree on it, as the other
    // setters do; its owner was kept alive by RetainPermanent, so ending that client frees it.
    const xcb_atom_t rootAtom = existingAtom(c, "_XROOTPMAP_ID");
    const xcb_atom_t esetrootAtom = existingAtom(c, "ESETROOT_PMAP_ID");
    const xcb_pixmap_t old = pixmapProperty(c, root, rootAtom);
    if (old != XCB_NONE && old == pixmapProperty(c, root, esetrootAtom))
        xcb_kill_client(c, old);

    for (const char *name : { "_XROOTPMAP_ID", "ESETROOT_PMAP_ID" }) {
        // Here the atoms are created when missing, so the properties can always be set.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, existingAtom(c, name, false),
            XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    }
    const uint32_t background[] = { pixmap };
    // A clear with zero width and height covers the whole window, so the root repaints with the
    // new background.
    xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXMAP, background);
    xcb_clear_area(c, 0, root, 0, 0, 0, 0);
    // RetainPermanent keeps the pixmap after Connection disconnects; the next setter frees it
    // through KillClient as above.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    // Waits until the server has handled every request before the connection's error state is
    // read.
    conn.sync();
    return !xcb_connection_has_error(c);
}

} // namespace tockel::x11
