// Builds picture files for tests: JPEGs through libjpeg, Windows bitmaps of every pixel format by
// hand, and helpers to damage them.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace tockel::test {

// True when each channel of a and b differs by at most tolerance.
inline bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A picture of four flat quadrants: red top left, green top right, blue bottom left, white
// bottom right. Colours that survive 5- and 6-bit channels unchanged.
inline QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            image.setPixel(x, y,
                bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                       : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

enum class JpegKind { Rgb, Gray, Cmyk };

struct JpegOptions
{
    int quality = 95;
    bool progressive = false;
    JpegKind kind = JpegKind::Rgb;
    // When set, a progressive scan script with this many refinement steps per coefficient
    // (each step one scan per component and coefficient: thousands of scans).
    int refinementSteps = 0;
};

inline QByteArray jpegBytes(const QImage &source, const JpegOptions &options = {})
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr jerr {};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    switch (options.kind) {
    case JpegKind::Rgb:
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        break;
    case JpegKind::Gray:
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        break;
    case JpegKind::Cmyk:
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_CMYK;
        break;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);

    std::vector<jpeg_scan_info> script;
    if (options.refinementSteps > 0) {
        // Every coefficient of every component sent bit plane by bit plane, in its own scans.
        const int al = options.refinementSteps;
        const int components = cinfo.num_components;
        jpeg_scan_info dc {};
        dc.comps_in_scan = components;
        for (int c = 0; c < components; ++c)
            dc.component_index[c] = c;
        dc.Al = al;
        script.push_back(dc);
        for (int a = al; a > 0; --a) {
            dc.Ah = a;
            dc.Al = a - 1;
            script.push_back(dc);
        }
        for (int c = 0; c < components; ++c)
            for (int k = 1; k < 64; ++k) {
                jpeg_scan_info ac {};
                ac.comps_in_scan = 1;
                ac.component_index[0] = c;
                ac.Ss = k;
                ac.Se = k;
                ac.Al = al;
                script.push_back(ac);
                for (int a = al; a > 0; --a) {
                    ac.Ah = a;
                    ac.Al = a - 1;
                    script.push_back(ac);
                }
            }
        cinfo.scan_info = script.data();
        cinfo.num_scans = int(script.size());
    }

    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(image.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uchar *rgb = image.constScanLine(int(cinfo.next_scanline));
        for (int x = 0; x < image.width(); ++x) {
            const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            switch (options.kind) {
            case JpegKind::Rgb:
                row[3 * x] = uchar(r);
                row[3 * x + 1] = uchar(g);
                row[3 * x + 2] = uchar(b);
                break;
            case JpegKind::Gray:
                row[x] = uchar((r * 299 + g * 587 + b * 114) / 1000);
                break;
            case JpegKind::Cmyk: // Adobe's inverted form, without black ink
                row[4 * x] = uchar(r);
                row[4 * x + 1] = uchar(g);
                row[4 * x + 2] = uchar(b);
                row[4 * x + 3] = 255;
                break;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// Offset of the frame header's height field (big-endian; the width follows) in a JPEG.
inline qsizetype jpegSizeField(const QByteArray &jpeg)
{
    for (qsizetype i = 0; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2))
            return i + 5;
    return -1;
}

// The headers of a Windows bitmap, written at the start of bytes (which must hold them): the file
// header, the information header (the 12-byte core one with 16-bit fields, or one of 40 bytes or
// more, of which the first 40 are filled in), room for bit masks after a 40-byte header, and the
// palette, each entry blue, green, red (and a zero byte, but not after a core header). The pixels
// start right after the palette. The file size written is fileSize when set, else the size of
// bytes.
struct BmpHeaderFields
{
    qint64 width = 0;
    qint64 height = 0; // negative: the rows are stored top-down
    int bits = 24;
    quint32 compression = 0; // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    quint32 imageSize = 0;
    QList<QRgb> palette;
    quint64 fileSize = 0;
    int headerSize = 40;
    int masksSize = 0;

    int paletteOffset() const { return 14 + headerSize + masksSize; }
    int entrySize() const { return headerSize == 12 ? 3 : 4; }
    int pixelOffset() const { return paletteOffset() + int(palette.size()) * entrySize(); }
};

inline void writeBmpHeader(QByteArray &bytes, const BmpHeaderFields &f)
{
    Q_ASSERT(bytes.size() >= f.pixelOffset());
    char *b = bytes.data();
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(quint32(f.fileSize ? f.fileSize : quint64(bytes.size())), b + 2);
    qToLittleEndian<quint32>(quint32(f.pixelOffset()), b + 10);
    qToLittleEndian<quint32>(quint32(f.headerSize), b + 14);
    if (f.headerSize == 12) {
        qToLittleEndian<quint16>(quint16(f.width), b + 18);
        qToLittleEndian<quint16>(quint16(f.height), b + 20);
        qToLittleEndian<quint16>(1, b + 22);
        qToLittleEndian<quint16>(quint16(f.bits), b + 24);
    } else {
        qToLittleEndian<quint32>(quint32(f.width), b + 18);
        qToLittleEndian<quint32>(quint32(f.height), b + 22);
        qToLittleEndian<quint16>(1, b + 26);
        qToLittleEndian<quint16>(quint16(f.bits), b + 28);
        qToLittleEndian<quint32>(f.compression, b + 30);
        qToLittleEndian<quint32>(f.imageSize, b + 34);
        qToLittleEndian<quint32>(quint32(f.palette.size()), b + 46);
    }
    for (int i = 0; i < f.palette.size(); ++i) {
        char *entry = b + f.paletteOffset() + i * f.entrySize();
        entry[0] = char(qBlue(f.palette[i]));
        entry[1] = char(qGreen(f.palette[i]));
        entry[2] = char(qRed(f.palette[i]));
    }
}

struct BmpOptions
{
    int bits = 24;
    int headerSize = 40; // 12, 40, 108 or 124
    bool topDown = false;
    bool bitfields = false; // 16: 5-6-5 masks; 32: bytes in an unusual order
};

// A Windows bitmap file of the image. Images for 1, 4 and 8 bits must have few enough colours.
inline QByteArray bmpBytes(const QImage &source, const BmpOptions &o = {})
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QList<QRgb> palette;
    if (o.bits <= 8)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!palette.contains(image.pixel(x, y) | 0xFF000000u))
                    palette << (image.pixel(x, y) | 0xFF000000u);
    Q_ASSERT(palette.size() <= (o.bits <= 8 ? 1 << o.bits : 0));

    const bool core = o.headerSize == 12;
    // The core header has no colour count: its palette always has every entry.
    while (core && o.bits <= 8 && palette.size() < (1 << o.bits))
        palette << 0xFF000000u;
    const quint32 masks[2][3]
        = { { 0xF800, 0x07E0, 0x001F }, { 0x0000FF00, 0x00FF0000, 0xFF000000 } };
    const quint32 *mask = masks[o.bits == 16 ? 0 : 1];
    const int stride = (w * o.bits + 31) / 32 * 4;
    BmpHeaderFields header { w, o.topDown ? -h : h, o.bits, quint32(o.bitfields ? 3 : 0),
        quint32(stride * h), palette, 0, o.headerSize,
        (o.bitfields && o.headerSize == 40) ? 12 : 0 };
    const int offset = header.pixelOffset();
    QByteArray bytes(offset + stride * h, '\0');
    writeBmpHeader(bytes, header);
    if (o.bitfields)
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<quint32>(mask[i], bytes.data() + 14 + 40 + 4 * i);
    auto channel = [](int value, quint32 m) {
        int shift = 0;
        while (!((m >> shift) & 1u))
            ++shift;
        const quint32 max = m >> shift;
        return (quint32(value) * max / 255) << shift;
    };
    for (int y = 0; y < h; ++y) {
        char *row = bytes.data() + offset + stride * (o.topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            switch (o.bits) {
            case 1:
            case 4:
            case 8: {
                const int index = int(palette.indexOf(p | 0xFF000000u));
                const int perByte = 8 / o.bits;
                const int shift = (perByte - 1 - x % perByte) * o.bits;
                row[x / perByte] = char(uchar(row[x / perByte]) | (index << shift));
                break;
            }
            case 16: {
                const quint32 v = o.bitfields ? channel(qRed(p), mask[0])
                        | channel(qGreen(p), mask[1]) | channel(qBlue(p), mask[2])
                                              : channel(qRed(p), 0x7C00)
                        | channel(qGreen(p), 0x03E0) | channel(qBlue(p), 0x001F);
                qToLittleEndian<quint16>(quint16(v), row + 2 * x);
                break;
            }
            case 24:
                row[3 * x] = char(qBlue(p));
                row[3 * x + 1] = char(qGreen(p));
                row[3 * x + 2] = char(qRed(p));
                break;
            case 32: {
                const quint32 v = o.bitfields ? channel(qRed(p), mask[0])
                        | channel(qGreen(p), mask[1]) | channel(qBlue(p), mask[2])
                                              : quint32(p & 0xFFFFFF);
                qToLittleEndian<quint32>(v, row + 4 * x);
                break;
            }
            }
        }
    }
    return bytes;
}

struct RleOptions
{
    int bits = 8; // 8: RLE8, 4: RLE4
    // Runs of the palette's first colour become deltas (right, and up over whole rows of it), and
    // rows of it at the top end the bitmap early.
    bool skipFirstColour = false;
};

// A Windows bitmap file of the image, run-length encoded (RLE8 or RLE4): encoded runs for three or
// more equal pixels, absolute runs for three or more others, shorter stretches as runs of one or
// two. The palette's first colour is the top-left pixel's. The image must have few enough colours.
inline QByteArray rleBmpBytes(const QImage &source, const RleOptions &o = {})
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    QList<QRgb> palette;
    std::vector<std::vector<int>> rows; // bottom row first, as stored
    for (int y = h - 1; y >= 0; --y) {
        std::vector<int> row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            if (palette.isEmpty())
                palette << (image.pixel(0, 0) | 0xFF000000u);
            qsizetype index = palette.indexOf(p);
            if (index < 0) {
                index = palette.size();
                palette << p;
            }
            row.push_back(int(index));
        }
        rows.push_back(row);
    }
    Q_ASSERT(palette.size() <= (1 << o.bits));
    const bool four = o.bits == 4;
    auto pack = [four](int a, int b) { return char(four ? (a << 4) | b : a); };
    auto zeroRow = [&rows, w](std::size_t r) {
        for (int x = 0; x < w; ++x)
            if (rows[r][std::size_t(x)] != 0)
                return false;
        return true;
    };

    QByteArray stream;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (o.skipFirstColour) {
            std::size_t k = r;
            while (k < rows.size() && zeroRow(k))
                ++k;
            if (k == rows.size()) {
                stream.append("\x00\x01", 2); // the rest of the picture: the first colour
                break;
            }
            if (k > r) {
                const int up = int(std::min<std::size_t>(k - r, 255));
                stream.append("\x00\x02\x00", 3);
                stream.append(char(up));
                r += std::size_t(up) - 1;
                continue;
            }
        }
        const std::vector<int> &row = rows[r];
        int x = 0;
        auto runAt = [&row, w](int at) {
            int n = 1;
            while (at + n < w && n < 255 && row[std::size_t(at + n)] == row[std::size_t(at)])
                ++n;
            return n;
        };
        while (x < w) {
            if (o.skipFirstColour && row[std::size_t(x)] == 0) {
                int n = 0;
                while (x + n < w && row[std::size_t(x + n)] == 0)
                    ++n;
                if (x + n == w)
                    break; // the end of line passes over the rest
                if (n >= 2) {
                    n = std::min(n, 255);
                    stream.append("\x00\x02", 2);
                    stream.append(char(n));
                    stream.append('\0');
                    x += n;
                    continue;
                }
            }
            const int run = runAt(x);
            if (run >= 3) {
                stream.append(char(run));
                stream.append(pack(row[std::size_t(x)], row[std::size_t(x)]));
                x += run;
                continue;
            }
            int n = 0;
            while (x + n < w && n < 254 && runAt(x + n) < 3
                && !(o.skipFirstColour && row[std::size_t(x + n)] == 0))
                ++n;
            if (n >= 3) {
                stream.append('\0');
                stream.append(char(n));
                QByteArray bytes;
                for (int i = 0; i < n; i += four ? 2 : 1)
                    bytes.append(pack(row[std::size_t(x + i)],
                        four && i + 1 < n ? row[std::size_t(x + i + 1)] : 0));
                if (bytes.size() % 2)
                    bytes.append('\0');
                stream.append(bytes);
            } else {
                n = std::max(n, 1);
                for (int i = 0; i < n; ++i) {
                    stream.append('\1');
                    stream.append(pack(row[std::size_t(x + i)], row[std::size_t(x + i)]));
                }
            }
            x += n;
        }
        stream.append(r + 1 == rows.size() ? QByteArray("\x00\x01", 2) : QByteArray("\x00\x00", 2));
    }

    QByteArray bytes(14 + 40 + int(palette.size()) * 4, '\0');
    bytes.append(stream);
    writeBmpHeader(
        bytes, { w, h, o.bits, quint32(four ? 2 : 1), quint32(stream.size()), palette, 0 });
    return bytes;
}

// A run-length encoded bitmap of the given size and stream, with a palette of two colours: black
// (index 0) and white (index 1). A negative height stores it top-down.
inline QByteArray rleStreamBytes(int width, int height, int bits, const QByteArray &stream)
{
    QByteArray bytes(14 + 40 + 8, '\0');
    bytes.append(stream);
    writeBmpHeader(bytes,
        { width, height, bits, quint32(bits == 4 ? 2 : 1), quint32(stream.size()),
            { qRgb(0, 0, 0), qRgb(255, 255, 255) }, 0 });
    return bytes;
}

// Overwrites a little-endian 32-bit field.
inline QByteArray patched32(QByteArray bytes, int at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
    return bytes;
}

} // namespace tockel::test
