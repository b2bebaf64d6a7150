// A generator of hostile pictures: small files whose headers lie, and large ones written as sparse
// files (the holes read as zeros without taking disk space), in every class the decoders meet.
// Each case says what rendering it must give.
#pragma once

#include "tests/support/PictureFiles.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace tockel::test {

// Writes a file of size bytes: the given bytes at the start, zeros (a hole) after them.
inline bool writeSparse(const QString &path, const QByteArray &head, quint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, head.constData(), size_t(head.size()), 0) == head.size()
        && ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return ok;
}

// The full size of the uncompressed bitmap that bmpHeader below describes.
inline quint64 bmpFileSize(qint64 width, qint64 height, int bits)
{
    const int colours = bits <= 8 ? 1 << bits : 0;
    const quint64 stride = (quint64(width) * quint64(bits) + 31) / 32 * 4;
    return quint64(14 + 40 + colours * 4) + stride * quint64(qAbs(height));
}

// The headers of a bitmap (uncompressed unless said) with a grey palette for 1 to 8 bits; the
// file size written is that of the whole bitmap.
inline QByteArray bmpHeader(qint64 width, qint64 height, int bits, quint32 compression = 0)
{
    const int colours = bits <= 8 ? 1 << bits : 0;
    QList<QRgb> greys;
    for (int i = 0; i < colours; ++i) {
        const int level = colours > 1 ? i * 255 / (colours - 1) : 0;
        greys << qRgb(level, level, level);
    }
    const BmpHeaderFields fields { width, height, bits, compression, 0, greys,
        bmpFileSize(width, height, bits) };
    QByteArray bytes(fields.pixelOffset(), '\0');
    writeBmpHeader(bytes, fields);
    return bytes;
}

// A flat grey JPEG of one component written bit by bit: every coefficient 0 (so every pixel 128),
// baseline or progressive with exactly the given number of scans (2 to 896). It costs a few bits a
// block, so pictures of hundreds of megapixels stay small files, while the decoder has all of their
// work to do.
class SyntheticJpeg
{
public:
    static QByteArray make(int width, int height, int scans)
    {
        SyntheticJpeg jpeg;
        const quint64 blocks = quint64((width + 7) / 8) * quint64((height + 7) / 8);
        const bool progressive = scans > 1;
        jpeg.marker(0xD8);
        QByteArray table(65, '\1');
        table[0] = 0; // 8-bit precision, table 0
        jpeg.segment(0xDB, table);
        QByteArray frame;
        frame.append(char(8));
        frame.append(char(height >> 8)).append(char(height & 0xFF));
        frame.append(char(width >> 8)).append(char(width & 0xFF));
        frame.append("\x01\x01\x11\x00", 4);
        jpeg.segment(progressive ? 0xC2 : 0xC0, frame);
        // DC table 0: category 0 as the one-bit code 0. AC table 0: the end-of-block runs
        // EOB0..EOB14 (symbols 0x00..0xE0) as the four-bit codes 0..14.
        QByteArray dc(17, '\0');
        dc[1] = 1;
        dc.append('\0');
        jpeg.segment(0xC4, dc);
        QByteArray ac(17, '\0');
        ac[0] = 0x10;
        ac[4] = 15;
        for (int r = 0; r < 15; ++r)
            ac.append(char(r << 4));
        jpeg.segment(0xC4, ac);

        if (!progressive) {
            jpeg.scanHeader(0, 63, 0, 0);
            for (quint64 b = 0; b < blocks; ++b) {
                jpeg.bits(0, 1); // DC difference 0
                jpeg.bits(0, 4); // end of block
            }
            jpeg.flush();
        } else {
            // (1 + dcRefinements) DC scans, then bands x (1 + acRefinements) AC scans.
            int dcRefinements = 0, acRefinements = 0, bands = 1;
            bool found = false;
            for (int a = 0; a <= 13 && !found; ++a)
                for (int d = 0; d <= 13 && !found; ++d)
                    for (int b = 1; b <= 63 && !found; ++b)
                        if ((1 + d) + b * (1 + a) == scans) {
                            dcRefinements = d;
                            acRefinements = a;
                            bands = b;
                            found = true;
                        }
            Q_ASSERT(found);
            jpeg.scanHeader(0, 0, 0, dcRefinements);
            for (quint64 b = 0; b < blocks; ++b)
                jpeg.bits(0, 1);
            jpeg.flush();
            for (int k = dcRefinements; k > 0; --k) {
                jpeg.scanHeader(0, 0, k, k - 1);
                for (quint64 b = 0; b < blocks; ++b)
                    jpeg.bits(0, 1); // the next bit of every DC value
                jpeg.flush();
            }
            for (int i = 0; i < bands; ++i) {
                const int first = 1 + i * 63 / bands;
                const int last = (i + 1) * 63 / bands;
                jpeg.scanHeader(first, last, 0, acRefinements);
                jpeg.endOfBlockRuns(blocks);
                for (int k = acRefinements; k > 0; --k) {
                    jpeg.scanHeader(first, last, k, k - 1);
                    jpeg.endOfBlockRuns(blocks);
                }
            }
        }
        jpeg.marker(0xD9);
        return jpeg.m_bytes;
    }

private:
    void marker(int code)
    {
        m_bytes.append(char(0xFF));
        m_bytes.append(char(code));
    }
    void segment(int code, const QByteArray &body)
    {
        marker(code);
        const int length = int(body.size()) + 2;
        m_bytes.append(char(length >> 8)).append(char(length & 0xFF));
        m_bytes.append(body);
    }
    void scanHeader(int ss, int se, int ah, int al)
    {
        QByteArray body("\x01\x01\x00", 3);
        body.append(char(ss)).append(char(se)).append(char(ah << 4 | al));
        segment(0xDA, body);
    }
    void bits(quint32 value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_current = quint8(m_current << 1 | ((value >> i) & 1));
            if (++m_filled == 8)
                putByte();
        }
    }
    void putByte()
    {
        m_bytes.append(char(m_current));
        if (m_current == 0xFF)
            m_bytes.append('\0');
        m_current = 0;
        m_filled = 0;
    }
    void flush()
    {
        while (m_filled != 0)
            bits(1, 1);
    }
    // Every block of the band is empty: runs of up to 32767 blocks each.
    void endOfBlockRuns(quint64 blocks)
    {
        while (blocks > 0) {
            int r = 0;
            while (r < 14 && (quint64(2) << r) <= blocks)
                ++r;
            const quint64 take = qMin<quint64>(blocks, (quint64(2) << r) - 1);
            bits(quint32(r), 4);
            if (r > 0)
                bits(quint32(take - (quint64(1) << r)), r);
            blocks -= take;
        }
        flush();
    }

    QByteArray m_bytes;
    quint8 m_current = 0;
    int m_filled = 0;
};

enum class PictureClass { BmpHeader, BmpLarge, Rle, JpegSmall, JpegLarge };

inline const char *className(PictureClass c)
{
    switch (c) {
    case PictureClass::BmpHeader:
        return "bitmap, lying header (small file)";
    case PictureClass::BmpLarge:
        return "bitmap, large (sparse file)";
    case PictureClass::Rle:
        return "run-length bitmap";
    case PictureClass::JpegSmall:
        return "JPEG, lying header or damaged (small file)";
    case PictureClass::JpegLarge:
        return "JPEG, large or many scans";
    }
    return "";
}

struct MalformedPicture
{
    PictureClass kind;
    QString name; // the file name: .jpg decides the decoder
    std::function<bool(const QString &path)> write;
    // Rendered: the fitted size on a 1024 x 768 screen. Refused: a piece of the reason.
    bool rendered = false;
    QSize size;
    QString reason;
};

// The battery: every class of hostile picture with what rendering it on a 1024 x 768 screen must
// give.
inline QList<MalformedPicture> malformedPictures()
{
    using C = PictureClass;
    QList<MalformedPicture> cases;
    auto bytes = [](const QByteArray &content) {
        return [content](const QString &path) {
            return writeSparse(path, content, quint64(content.size()));
        };
    };
    auto sparse = [](const QByteArray &head, quint64 size) {
        return [head, size](const QString &path) { return writeSparse(path, head, size); };
    };
    auto refused = [&cases](C kind, const QString &name, std::function<bool(const QString &)> write,
                       const QString &reason) {
        cases.append({ kind, name, std::move(write), false, {}, reason });
    };
    auto rendered = [&cases](C kind, const QString &name,
                        std::function<bool(const QString &)> write, QSize size) {
        cases.append({ kind, name, std::move(write), true, size, {} });
    };
    auto withField = [](QByteArray head, int at, quint32 value) {
        qToLittleEndian<quint32>(value, head.data() + at);
        return head;
    };
    auto rle = [](std::initializer_list<int> list) {
        QByteArray b;
        for (int v : list)
            b.append(char(v));
        return b;
    };

    // Bitmaps whose headers claim what the file does not hold.
    const QByteArray small = bmpHeader(6, 4, 24) + QByteArray(4 * 20, '\x40');
    refused(C::BmpHeader, QStringLiteral("claims-65000x65000.bmp"),
        bytes(withField(withField(small, 18, 65000), 22, 65000)), QStringLiteral("limit"));
    refused(C::BmpHeader, QStringLiteral("width-2147483647.bmp"),
        bytes(withField(small, 18, 0x7FFFFFFF)), QStringLiteral("limit"));
    refused(C::BmpHeader, QStringLiteral("height-most-negative.bmp"),
        bytes(withField(small, 22, 0x80000000u)), QStringLiteral("limit"));
    refused(C::BmpHeader, QStringLiteral("1bit-80000000x2-in-100-bytes.bmp"),
        bytes(bmpHeader(80'000'000, 2, 1).leftJustified(100, '\0')),
        QStringLiteral("pixel data past the end"));
    refused(C::BmpHeader, QStringLiteral("1x3000000-in-100-bytes.bmp"),
        bytes(bmpHeader(1, 3'000'000, 24).leftJustified(100, '\0')),
        QStringLiteral("pixel data past the end"));
    refused(C::BmpHeader, QStringLiteral("pixel-offset-4GB.bmp"),
        bytes(withField(small, 10, 0xFFFFFF00u)), QStringLiteral("pixel data past the end"));
    refused(C::BmpHeader, QStringLiteral("palette-100000.bmp"),
        bytes(withField(bmpHeader(6, 4, 8) + QByteArray(24, '\0'), 46, 100000)),
        QStringLiteral("palette too large"));
    refused(C::BmpHeader, QStringLiteral("header-size-huge.bmp"),
        bytes(withField(small, 14, 0xFFFFFFF0u)), QStringLiteral("unsupported bitmap header"));
    refused(C::BmpHeader, QStringLiteral("bits-per-pixel-7.bmp"),
        bytes(withField(small, 26, 1 | 7u << 16)), QStringLiteral("bits per pixel"));
    refused(C::BmpHeader, QStringLiteral("header-only.bmp"), bytes(small.left(30)),
        QStringLiteral("header past the end"));

    // Large bitmaps: holes of zeros, read for real.
    rendered(C::BmpLarge, QStringLiteral("1bit-80000000x2.bmp"),
        sparse(bmpHeader(80'000'000, 2, 1), bmpFileSize(80'000'000, 2, 1)), QSize(1024, 1));
    refused(C::BmpLarge, QStringLiteral("24bit-1x200000000.bmp"),
        sparse(bmpHeader(1, 200'000'000, 24), bmpFileSize(1, 200'000'000, 24)),
        QStringLiteral("larger than the limit"));
    rendered(C::BmpLarge, QStringLiteral("24bit-1x3125000.bmp"),
        sparse(bmpHeader(1, 3'125'000, 24), bmpFileSize(1, 3'125'000, 24)), QSize(1, 768));
    rendered(C::BmpLarge, QStringLiteral("24bit-14000x14000.bmp"),
        sparse(bmpHeader(14000, 14000, 24), bmpFileSize(14000, 14000, 24)), QSize(768, 768));
    rendered(C::BmpLarge, QStringLiteral("8bit-16000x12500.bmp"),
        sparse(bmpHeader(16000, 12500, 8), bmpFileSize(16000, 12500, 8)), QSize(983, 768));
    refused(C::BmpLarge, QStringLiteral("8bit-16000x12501.bmp"),
        sparse(bmpHeader(16000, 12501, 8), bmpFileSize(16000, 12501, 8)), QStringLiteral("limit"));
    refused(C::BmpLarge, QStringLiteral("24bit-14000x14000-cut.bmp"),
        sparse(bmpHeader(14000, 14000, 24), 100'000'000),
        QStringLiteral("pixel data past the end"));

    // Run-length bitmaps: small streams that claim much, and runs that leave the picture.
    auto rleFile
        = [](qint64 width, qint64 height, int bits, const QByteArray &stream) -> QByteArray {
        QByteArray head = bmpHeader(width, height, bits, bits == 4 ? 2 : 1);
        qToLittleEndian<quint32>(quint32(head.size() + stream.size()), head.data() + 2);
        return head + stream;
    };
    rendered(C::Rle, QStringLiteral("rle8-14000x14000-end-at-once.bmp"),
        bytes(rleFile(14000, 14000, 8, rle({ 0, 1 }))), QSize(768, 768));
    refused(C::Rle, QStringLiteral("rle8-1x200000000-end-at-once.bmp"),
        bytes(rleFile(1, 200'000'000, 8, rle({ 0, 1 }))), QStringLiteral("larger than the limit"));
    rendered(C::Rle, QStringLiteral("rle8-2x3125000-end-at-once.bmp"),
        bytes(rleFile(2, 3'125'000, 8, rle({ 0, 1 }))), QSize(1, 768));
    rendered(C::Rle, QStringLiteral("rle4-16000x12500-deltas.bmp"),
        bytes(rleFile(
            16000, 12500, 4, QByteArray("\x00\x02\xff\xff", 4).repeated(49) + rle({ 0, 1 }))),
        QSize(983, 768));
    refused(C::Rle, QStringLiteral("rle8-run-past-the-row.bmp"),
        bytes(rleFile(65535, 4, 8, QByteArray("\xff\x01", 2).repeated(258))),
        QStringLiteral("run past the end of a row"));
    refused(C::Rle, QStringLiteral("rle4-absolute-past-the-row.bmp"),
        bytes(rleFile(10, 4, 4, rle({ 0, 12, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0, 1 }))),
        QStringLiteral("run past the end of a row"));
    refused(C::Rle, QStringLiteral("rle8-delta-past-the-top.bmp"),
        bytes(rleFile(100, 100, 8, QByteArray("\x00\x02\x00\x40", 4).repeated(2))),
        QStringLiteral("delta past the top"));
    refused(C::Rle, QStringLiteral("rle8-stream-cut.bmp"),
        bytes(rleFile(3000, 3000, 8,
            QByteArray(QByteArray("\x64\x01", 2).repeated(30) + rle({ 0, 0 })).repeated(10))),
        QStringLiteral("ends before the picture"));
    refused(C::Rle, QStringLiteral("rle8-top-down.bmp"),
        bytes(rleFile(100, -100, 8, rle({ 0, 1 }))), QStringLiteral("top-down"));
    // Zeros are ends of lines: the rows end at once and the rest of the file is not read.
    rendered(C::Rle, QStringLiteral("rle8-60000x3000-sparse-zeros.bmp"),
        sparse(rleFile(60000, 3000, 8, {}), 50'000'000), QSize(1024, 51));

    // JPEGs with lying headers or damaged data.
    const QByteArray baseline = jpegBytes(quadrants(64, 48));
    auto jpegSized = [](QByteArray file, int width, int height) {
        const qsizetype at = jpegSizeField(file);
        qToBigEndian<quint16>(quint16(height), file.data() + at);
        qToBigEndian<quint16>(quint16(width), file.data() + at + 2);
        return file;
    };
    refused(C::JpegSmall, QStringLiteral("claims-65500x65500.jpg"),
        bytes(jpegSized(baseline, 65500, 65500)), QStringLiteral("limit"));
    refused(C::JpegSmall, QStringLiteral("progressive-claims-12000x12000.jpg"),
        bytes(jpegSized(jpegBytes(quadrants(64, 48), { 95, true }), 12000, 12000)),
        QStringLiteral("more memory than the limit"));
    refused(C::JpegSmall, QStringLiteral("claims-60000x3000.jpg"),
        bytes(jpegSized(baseline, 60000, 3000)), QStringLiteral("remature end"));
    refused(C::JpegSmall, QStringLiteral("2090-scans.jpg"),
        bytes(jpegBytes(quadrants(16, 16), { 95, false, JpegKind::Rgb, 10 })),
        QStringLiteral("progressive scans"));
    refused(C::JpegSmall, QStringLiteral("truncated.jpg"),
        bytes(baseline.left(baseline.size() / 2)), QStringLiteral("Premature end"));
    QByteArray scrambled = baseline;
    for (qsizetype i = scrambled.size() / 2; i < scrambled.size() - 2; i += 7)
        scrambled[i] = char(0xFF);
    refused(C::JpegSmall, QStringLiteral("scrambled.jpg"), bytes(scrambled), QString());
    refused(C::JpegSmall, QStringLiteral("bitmap-named.jpg"), bytes(small),
        QStringLiteral("Not a JPEG"));

    // JPEGs with the work of hundreds of megapixels in small files.
    rendered(C::JpegLarge, QStringLiteral("baseline-14000x14000.jpg"),
        bytes(SyntheticJpeg::make(14000, 14000, 1)), QSize(768, 768));
    rendered(C::JpegLarge, QStringLiteral("progressive-6000x4000-10-scans.jpg"),
        bytes(SyntheticJpeg::make(6000, 4000, 10)), QSize(1024, 683));
    refused(C::JpegLarge, QStringLiteral("progressive-14000x14000-99-scans.jpg"),
        bytes(SyntheticJpeg::make(14000, 14000, 99)), QStringLiteral("more memory than the limit"));
    refused(C::JpegLarge, QStringLiteral("progressive-14000x14000-883-scans.jpg"),
        bytes(SyntheticJpeg::make(14000, 14000, 883)),
        QStringLiteral("more memory than the limit"));
    refused(C::JpegLarge, QStringLiteral("progressive-10000x10000-99-scans.jpg"),
        bytes(SyntheticJpeg::make(10000, 10000, 99)), QStringLiteral("beyond the work limit"));
    refused(C::JpegLarge, QStringLiteral("progressive-4000x3000-883-scans.jpg"),
        bytes(SyntheticJpeg::make(4000, 3000, 883)), QStringLiteral("progressive scans"));
    return cases;
}

} // namespace tockel::test
