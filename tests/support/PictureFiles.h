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
    const int entry = core ? 3 : 4;
    const quint32 masks[2][3]
        = { { 0xF800, 0x07E0, 0x001F }, { 0x0000FF00, 0x00FF0000, 0xFF000000 } };
    const quint32 *mask = masks[o.bits == 16 ? 0 : 1];
    const int extraMasks = (o.bitfields && o.headerSize == 40) ? 12 : 0;
    const int headersEnd = 14 + o.headerSize + extraMasks;
    const int offset = headersEnd + int(palette.size()) * entry;
    const int stride = (w * o.bits + 31) / 32 * 4;
    QByteArray bytes(offset + stride * h, '\0');
    auto put16
        = [&bytes](int at, quint32 v) { qToLittleEndian<quint16>(quint16(v), bytes.data() + at); };
    auto put32 = [&bytes](int at, quint32 v) { qToLittleEndian<quint32>(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, quint32(bytes.size()));
    put32(10, quint32(offset));
    put32(14, quint32(o.headerSize));
    if (core) {
        put16(18, quint32(w));
        put16(20, quint32(h));
        put16(22, 1);
        put16(24, quint32(o.bits));
    } else {
        put32(18, quint32(w));
        put32(22, quint32(o.topDown ? -h : h));
        put16(26, 1);
        put16(28, quint32(o.bits));
        put32(30, o.bitfields ? 3 : 0);
        put32(34, quint32(stride * h));
        put32(46, quint32(palette.size()));
        if (o.bitfields)
            for (int i = 0; i < 3; ++i)
                put32(14 + 40 + 4 * i, mask[i]);
    }
    for (int i = 0; i < palette.size(); ++i) {
        bytes[headersEnd + i * entry] = char(qBlue(palette[i]));
        bytes[headersEnd + i * entry + 1] = char(qGreen(palette[i]));
        bytes[headersEnd + i * entry + 2] = char(qRed(palette[i]));
    }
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

// Overwrites a little-endian 32-bit field.
inline QByteArray patched32(QByteArray bytes, int at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
    return bytes;
}

} // namespace tockel::test
