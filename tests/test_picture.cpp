// Picture decoding and fitting: rounding, the fitting rules, every bitmap pixel format, JPEG
// colour kinds, resampling, and damaged or hostile files.
#include "core/Picture.h"
#include "tests/support/PictureFiles.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>

using namespace tockel::picture;
using namespace tockel::test;

// Registers the option structs so they can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(tockel::test::BmpOptions)
Q_DECLARE_METATYPE(tockel::test::JpegOptions)
Q_DECLARE_METATYPE(tockel::test::RleOptions)

namespace {

// The bitmap stores 3 bytes a pixel in blue, green, red order, so the bytes are reversed into a
// QRgb; bytes 0, 0, 255 give red.
QRgb pixelAt(const Bitmap &bitmap, int x, int y)
{
    const std::uint8_t *p = bitmap.row(y) + 3 * x;
    return qRgb(p[2], p[1], p[0]);
}

// Gives colours as "r,g,b" text, so a failed comparison prints readable values.
QByteArray describe(QRgb c)
{
    return QByteArray::number(qRed(c)) + ',' + QByteArray::number(qGreen(c)) + ','
        + QByteArray::number(qBlue(c));
}

// Wraps the bytes in a MemoryInput and renders them fitted to the given screen size; the report is
// optional.
bool renderBytes(
    const QByteArray &bytes, Format format, QSize screen, Bitmap &out, Report *report = nullptr)
{
    MemoryInput input(bytes.constData(), std::size_t(bytes.size()));
    return render(input, format, screen.width(), screen.height(), out, report);
}

// The centre of each quadrant of a fitted quadrants() picture has its colour.
void checkQuadrants(const Bitmap &b, int tolerance)
{
    // The quarter points lie in the middle of each quadrant, far from the colour borders where
    // resampling blends: for 1024 x 512 they are 256,128, 768,128, 256,384 and 768,384. Red is top
    // left, green top right, blue bottom left and white bottom right.
    const int w = b.width(), h = b.height();
    const QList<QPair<QPoint, QRgb>> expected { { { w / 4, h / 4 }, qRgb(255, 0, 0) },
        { { 3 * w / 4, h / 4 }, qRgb(0, 255, 0) }, { { w / 4, 3 * h / 4 }, qRgb(0, 0, 255) },
        { { 3 * w / 4, 3 * h / 4 }, qRgb(255, 255, 255) } };
    for (const auto &[point, colour] : expected) {
        const QRgb got = pixelAt(b, point.x(), point.y());
        const QByteArray where = describe(got) + " at " + QByteArray::number(point.x()) + ","
            + QByteArray::number(point.y());
        QVERIFY2(near(got, colour, tolerance), where.constData());
    }
}

// The left width / 2 columns, rounded down, are blue and the rest white: width 13 gives 6 blue
// columns and 7 white. Two colours fit the 1-bit palette, where the four colours of quadrants()
// would not.
QImage twoTone(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

// A picture for run-length encoding: a band of the top-left colour at the top, whole rows and gaps
// of it further down, stretches of one colour and stretches of changing colours; 12 colours.
QImage rlePicture(int width, int height)
{
    // Index 0 is black; the other 11 entries give the changing colours, 12 in all, so the picture
    // fits both an 8-bit and a 4-bit palette.
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb colours[] = { qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
        qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(128, 0, 0), qRgb(0, 128, 0),
        qRgb(0, 0, 128), qRgb(128, 128, 0), qRgb(255, 255, 255) };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int c = 0;
            // Black on the top three rows, on every seventh row and on diagonal gaps where (x / 5
            // + y) % 4 is 0. Elsewhere the left third is banded by row pairs and the rest changes
            // from pixel to pixel. For width 37 at x = 10, y = 4: (2 + 4) % 4 = 2, x < 12, so c =
            // (4 / 2) % 11 + 1 = 3, blue.
            if (y < 3 || y % 7 == 0 || (x / 5 + y) % 4 == 0)
                c = 0;
            else if (x < width / 3)
                c = (y / 2) % 11 + 1;
            else
                c = (x * 7 + y * 3) % 11 + 1;
            image.setPixel(x, y, colours[c]);
        }
    return image;
}

// Pixels of a picture as one letter each, rows top first joined by "/": W white, B black.
QString blackAndWhite(const Bitmap &b)
{
    QString text;
    for (int y = 0; y < b.height(); ++y) {
        if (y)
            text += QLatin1Char('/');
        for (int x = 0; x < b.width(); ++x) {
            const QRgb p = pixelAt(b, x, y);
            text += p == qRgb(255, 255, 255) ? QLatin1Char('W')
                : p == qRgb(0, 0, 0)         ? QLatin1Char('B')
                                             : QLatin1Char('?');
        }
    }
    return text;
}

// Noise, so that a weight given to the wrong source pixel shows.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The seed depends only on the size, so a given size gives the same noise on every run. Or-ing
    // in 0xFF000000 makes each pixel opaque.
    QRandomGenerator random(width * 7919 + height);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    return image;
}

// How much of source pixel i the output pixel j covers, when source pixels shrink into
// destination ones: both measured in source pixels.
double cover(int j, int i, int source, int destination)
{
    // Overlap of the source interval [i, i+1) with the output interval [j*scale, (j+1)*scale),
    // clamped at 0. For 3 source pixels into 2, scale is 1.5, and output 0 covers min(1.5, 2) -
    // max(0, 1) = 0.5 of source pixel 1.
    const double scale = double(source) / destination;
    return std::max(0.0, std::min((j + 1) * scale, i + 1.0) - std::max(j * scale, double(i)));
}

// The area average of the picture over output pixel (x, y), channel by channel.
QRgb areaAverage(const QImage &image, int x, int y, QSize out)
{
    const int w = image.width(), h = image.height();
    // sx and sy are source pixels per output pixel; only the rows and columns between floor(y*sy)
    // and ceil((y+1)*sy), cut at the picture's edge, can overlap the output pixel.
    const double sx = double(w) / out.width(), sy = double(h) / out.height();
    double sums[3] = { 0, 0, 0 };
    for (int i = int(std::floor(y * sy)); i < std::min(h, int(std::ceil((y + 1) * sy))); ++i) {
        const double wy = cover(y, i, h, out.height());
        for (int k = int(std::floor(x * sx)); k < std::min(w, int(std::ceil((x + 1) * sx))); ++k) {
            const double weight = wy * cover(x, k, w, out.width());
            const QRgb p = image.pixel(k, i);
            sums[0] += weight * qRed(p);
            sums[1] += weight * qGreen(p);
            sums[2] += weight * qBlue(p);
        }
    }
    // Inside the picture the weights add up to sx*sy, so dividing by that area and rounding gives
    // the average to the nearest level.
    const double area = sx * sy;
    return qRgb(int(std::lround(sums[0] / area)), int(std::lround(sums[1] / area)),
        int(std::lround(sums[2] / area)));
}

} // namespace

// The test slots call render() on generated or patched BMP and JPEG bytes and check the fitted
// size, the pixels, the error text or the memory reported.
class TestPicture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nearestEven_data();
    void nearestEven();
    void fittedSize_data();
    void fittedSize();
    void bmpFormats_data();
    void bmpFormats();
    void jpegKinds_data();
    void jpegKinds();
    void resamples_data();
    void resamples();
    void shrinkingAveragesTheArea_data();
    void shrinkingAveragesTheArea();
    void flatColourStaysFlat_data();
    void flatColourStaysFlat();
    void writtenHeaderReadsBack();
    void badInput_data();
    void badInput();
    void rleMatchesUncompressed_data();
    void rleMatchesUncompressed();
    void rleStreams_data();
    void rleStreams();
    void badRleStreams_data();
    void badRleStreams();
    void budgetFromTheHeader_data();
    void budgetFromTheHeader();
    void stopEndsTheRendering();
    void memoryFollowsTheOutput_data();
    void memoryFollowsTheOutput();
};

void TestPicture::nearestEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qlonglong>("expected");
    // Halves round to the nearest even number and everything else to the nearest integer: 0.5
    // gives 0, 2.5 gives 2, 1023.5 gives 1024 and -1.5 gives -2.
    QTest::addRow("half to even below") << 0.5 << 0LL;
    QTest::addRow("half to even above") << 1.5 << 2LL;
    QTest::addRow("2.5") << 2.5 << 2LL;
    QTest::addRow("1023.5") << 1023.5 << 1024LL;
    QTest::addRow("1024.5") << 1024.5 << 1024LL;
    QTest::addRow("below half") << 2.49 << 2LL;
    QTest::addRow("above half") << 2.51 << 3LL;
    QTest::addRow("negative half") << -1.5 << -2LL;
    QTest::addRow("whole") << 7.0 << 7LL;
}

void TestPicture::nearestEven()
{
    QFETCH(double, value);
    QFETCH(qlonglong, expected);
    QCOMPARE(tockel::picture::nearestEven(value), expected);
}

void TestPicture::fittedSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("expected");
    const QSize xga(1024, 768);
    // A picture larger than the screen shrinks to fit: 2000 x 1000 takes the full width, 1024, and
    // its height follows as 512. A smaller picture stays at its size unless its proportions match
    // the screen's.
    QTest::addRow("wide: height then width") << QSize(2000, 1000) << xga << QSize(1024, 512);
    QTest::addRow("same proportions enlarged") << QSize(800, 600) << xga << QSize(1024, 768);
    QTest::addRow("same proportions shrunk") << QSize(1600, 1200) << xga << QSize(1024, 768);
    QTest::addRow("small stays") << QSize(640, 400) << xga << QSize(640, 400);
    QTest::addRow("4:3 on 5:4 stays") << QSize(640, 480) << QSize(1280, 1024) << QSize(640, 480);
    QTest::addRow("tall") << QSize(1000, 3000) << xga << QSize(256, 768);
    // 5 x 1536 halved gives width 2.5, rounded to the even 2; 3 x 1536 gives 1.5, also rounded to
    // 2. 2047 x 1536 gives 1023.5, which rounds to 1024 and lands on the screen's proportions.
    QTest::addRow("height tie to even") << QSize(5, 1536) << xga << QSize(2, 768);
    QTest::addRow("height tie odd up") << QSize(3, 1536) << xga << QSize(2, 768);
    QTest::addRow("width tie to even") << QSize(2048, 5) << xga << QSize(1024, 2);
    QTest::addRow("width tie up") << QSize(2048, 3) << xga << QSize(1024, 2);
    QTest::addRow("tie lands on screen proportions") << QSize(2047, 1536) << xga << xga;
    // 683 / 512 is about 1.33398, within 0.001 of 1024 / 768, so the picture is enlarged to the
    // full screen; 1023 / 768 is about 1.33203, outside that margin, so it stays.
    QTest::addRow("within 0.001") << QSize(683, 512) << xga << xga;
    QTest::addRow("just outside 0.001") << QSize(1023, 768) << xga << QSize(1023, 768);
    QTest::addRow("one pixel short in height") << QSize(1024, 767) << xga << QSize(1024, 767);
    QTest::addRow("exactly the screen") << xga << xga << xga;
    QTest::addRow("tiny 4:3") << QSize(4, 3) << xga << xga;
    // 100000 x 10 fitted to width 1024 gives a height of 0.1024, which is kept at 1 row rather
    // than 0.
    QTest::addRow("sliver keeps one row") << QSize(100000, 10) << xga << QSize(1024, 1);
    // Height-limited: 4000 shrinks to 1080, a factor of 0.27, so the width is 6000 x 0.27 = 1620.
    QTest::addRow("full hd photo") << QSize(6000, 4000) << QSize(1920, 1080) << QSize(1620, 1080);
}

void TestPicture::fittedSize()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    QFETCH(QSize, expected);
    const Size got = tockel::picture::fittedSize(
        picture.width(), picture.height(), screen.width(), screen.height());
    QCOMPARE(QSize(got.width, got.height), expected);
}

void TestPicture::bmpFormats_data()
{
    QTest::addColumn<BmpOptions>("options");
    QTest::addColumn<QImage>("image");
    const QImage four = quadrants(10, 6);
    // BmpOptions give the bits per pixel, then the header size, top-down storage and masks. The
    // 1-bit row uses the two-colour picture, since its palette holds two colours.
    QTest::addRow("1 bit") << BmpOptions { 1 } << twoTone(13, 5);
    QTest::addRow("4 bits") << BmpOptions { 4 } << four;
    QTest::addRow("8 bits") << BmpOptions { 8 } << four;
    QTest::addRow("8 bits top-down") << BmpOptions { 8, 40, true } << four;
    QTest::addRow("8 bits core header") << BmpOptions { 8, 12 } << four;
    QTest::addRow("16 bits 5-5-5") << BmpOptions { 16 } << four;
    QTest::addRow("16 bits 5-6-5 masks") << BmpOptions { 16, 40, false, true } << four;
    QTest::addRow("16 bits masks in v4 header") << BmpOptions { 16, 108, false, true } << four;
    QTest::addRow("24 bits") << BmpOptions { 24 } << four;
    QTest::addRow("24 bits top-down") << BmpOptions { 24, 40, true } << four;
    QTest::addRow("24 bits v5 header") << BmpOptions { 24, 124 } << four;
    QTest::addRow("24 bits core header") << BmpOptions { 24, 12 } << four;
    // A 7-pixel row at 24 bits is 21 bytes and is padded to 24 in the file, so this row checks
    // that the padding is skipped.
    QTest::addRow("24 bits odd width") << BmpOptions { 24 } << quadrants(7, 4);
    QTest::addRow("32 bits") << BmpOptions { 32 } << four;
    QTest::addRow("32 bits masks") << BmpOptions { 32, 40, false, true } << four;
}

void TestPicture::bmpFormats()
{
    QFETCH(BmpOptions, options);
    QFETCH(QImage, image);
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(bmpBytes(image, options), Format::Bmp, QSize(1024, 768), out, &report),
        report.error.c_str());
    // Smaller than the screen and of other proportions: decoded at its own size, pixel for pixel.
    QCOMPARE(QSize(out.width(), out.height()), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(describe(pixelAt(out, x, y)), describe(image.pixel(x, y)));
}

void TestPicture::jpegKinds_data()
{
    QTest::addColumn<JpegOptions>("options");
    QTest::addColumn<bool>("gray");
    QTest::addRow("baseline") << JpegOptions {} << false;
    QTest::addRow("progressive") << JpegOptions { 95, true } << false;
    // Gray picks 0 = black-free coverage check: the red quadrant becomes a luma of about 0.299 x
    // 255 = 76, and white stays 255; 80,50 and 240,150 are the top-left and bottom-right quadrant
    // centres of 320 x 200.
    QTest::addRow("grayscale") << JpegOptions { 95, false, JpegKind::Gray } << true;
    QTest::addRow("cmyk") << JpegOptions { 95, false, JpegKind::Cmyk } << false;
}

void TestPicture::jpegKinds()
{
    QFETCH(JpegOptions, options);
    QFETCH(bool, gray);
    const QImage image = quadrants(320, 200);
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(jpegBytes(image, options), Format::Jpeg, QSize(1024, 768), out, &report),
        report.error.c_str());
    QCOMPARE(QSize(out.width(), out.height()), image.size());
    if (!gray) {
        // JPEG is lossy, so colours may be up to 12 off.
        checkQuadrants(out, 12);
    } else {
        QVERIFY(near(pixelAt(out, 80, 50), qRgb(76, 76, 76), 8));
        QVERIFY(near(pixelAt(out, 240, 150), qRgb(255, 255, 255), 8));
    }
}

void TestPicture::resamples_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<int>("tolerance");
    // The format is carried as an int in the data column and cast back to Format when rendering.
    const auto jpeg = int(Format::Jpeg);
    const auto bmp = int(Format::Bmp);
    // The BMP rows allow no tolerance: the quadrant centres lie in flat areas, so resampling must
    // give the exact colours there.
    QTest::addRow("bmp shrunk") << bmpBytes(quadrants(2000, 1000)) << bmp << QSize(1024, 768)
                                << QSize(1024, 512) << QSize(2000, 1000) << 0;
    QTest::addRow("bmp top-down shrunk")
        << bmpBytes(quadrants(2000, 1000), { 24, 40, true }) << bmp << QSize(1024, 768)
        << QSize(1024, 512) << QSize(2000, 1000) << 0;
    QTest::addRow("bmp enlarged") << bmpBytes(quadrants(8, 6)) << bmp << QSize(1024, 768)
                                  << QSize(1024, 768) << QSize(8, 6) << 0;
    // 1601 / 1200 is about 1.33417, within 0.001 of 4:3, so the picture fills 1024 x 768 by a
    // factor that is not a whole number.
    QTest::addRow("bmp odd factor")
        << bmpBytes(quadrants(1601, 1200), { 8 }) << bmp << QSize(1024, 768) << QSize(1024, 768)
        << QSize(1601, 1200) << 0;
    // The smallest DCT scale still at least as large as the fitted size.
    QTest::addRow("jpeg at 1/8") << jpegBytes(quadrants(3400, 2550)) << jpeg << QSize(400, 300)
                                 << QSize(400, 300) << QSize(425, 319) << 12;
    // 4200 x 3150 at 1/4 is 1050 x 787.5, and the height rounds up to 788, still at least 768; 1/8
    // would give 525 x 394, too small. 3400 x 2550 at 1/8 gives 425 x 318.75, shown as 319.
    QTest::addRow("jpeg at 1/4") << jpegBytes(quadrants(4200, 3150)) << jpeg << QSize(1024, 768)
                                 << QSize(1024, 768) << QSize(1050, 788) << 12;
    // 2400 x 1200 at 1/2 is 1200 x 600, enough for 1024 x 512. At 1/2, 2046 x 1023 would be 1023
    // wide, one short of 1024, so it is decoded at full size.
    QTest::addRow("jpeg at 1/2") << jpegBytes(quadrants(2400, 1200)) << jpeg << QSize(1024, 768)
                                 << QSize(1024, 512) << QSize(1200, 600) << 12;
    QTest::addRow("jpeg just too large for 1/2")
        << jpegBytes(quadrants(2046, 1023)) << jpeg << QSize(1024, 768) << QSize(1024, 512)
        << QSize(2046, 1023) << 12;
    // A JPEG smaller than the screen is decoded at full size and then enlarged.
    QTest::addRow("jpeg enlarged") << jpegBytes(quadrants(800, 600)) << jpeg << QSize(1024, 768)
                                   << QSize(1024, 768) << QSize(800, 600) << 12;
}

void TestPicture::resamples()
{
    QFETCH(QByteArray, file);
    QFETCH(int, format);
    QFETCH(QSize, screen);
    QFETCH(QSize, expected);
    QFETCH(QSize, decoded);
    QFETCH(int, tolerance);
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(file, Format(format), screen, out, &report), report.error.c_str());
    QCOMPARE(QSize(out.width(), out.height()), expected);
    // report.decoded holds the size the decoder produced before resampling, which checks the DCT
    // scale chosen.
    QCOMPARE(QSize(report.decoded.width, report.decoded.height), decoded);
    checkQuadrants(out, tolerance);
    // The corners keep their quadrant's colour: nothing is flipped or shifted.
    QVERIFY(near(pixelAt(out, 0, 0), qRgb(255, 0, 0), tolerance + 4));
    QVERIFY(
        near(pixelAt(out, out.width() - 1, out.height() - 1), qRgb(255, 255, 255), tolerance + 4));
}

void TestPicture::shrinkingAveragesTheArea_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<BmpOptions>("options");
    QTest::addColumn<QSize>("expected");
    // 1601 x 1203 is height-limited: 1601 x 768 / 1203 is about 1022.06, giving 1022. 3790 x 2843
    // is within 0.001 of 4:3, so it fills 1024 x 768 at about 3.7 source pixels per output pixel.
    QTest::addRow("by under 2") << QSize(1601, 1203) << BmpOptions {} << QSize(1022, 768);
    QTest::addRow("by 3.7") << QSize(3790, 2843) << BmpOptions {} << QSize(1024, 768);
    QTest::addRow("by 3.7, top-down 32 bits")
        << QSize(3790, 2843) << BmpOptions { 32, 40, true } << QSize(1024, 768);
    // 20480 / 1024 = 20 source pixels per output column, so 300 rows become 15. 17000 x 1300 gives
    // 1024 x 1300 / 17000, about 78.3, so 78, and 3000 x 5 gives about 1.7, so 2 rows.
    QTest::addRow("by 20 across") << QSize(20480, 300) << BmpOptions {} << QSize(1024, 15);
    QTest::addRow("wider than 16384") << QSize(17000, 1300) << BmpOptions {} << QSize(1024, 78);
    QTest::addRow("one output row") << QSize(3000, 5) << BmpOptions {} << QSize(1024, 2);
}

// Each output pixel is the average of the source area it covers, to the nearest level.
void TestPicture::shrinkingAveragesTheArea()
{
    QFETCH(QSize, picture);
    QFETCH(BmpOptions, options);
    QFETCH(QSize, expected);
    const QImage image = noise(picture.width(), picture.height());
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(bmpBytes(image, options), Format::Bmp, QSize(1024, 768), out, &report),
        report.error.c_str());
    QCOMPARE(QSize(out.width(), out.height()), expected);
    // Every row and column near the edges, and a spread of the rest.
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            // Checks every pixel within three of an edge, and in the interior only those where (x
            // * 31 + y) % 17 is 0, about one in 17.
            if (y > 2 && y < out.height() - 3 && x > 2 && x < out.width() - 3 && (x * 31 + y) % 17)
                continue;
            const QRgb want = areaAverage(image, x, y, expected);
            const QRgb got = pixelAt(out, x, y);
            // A difference of one level is allowed for rounding.
            if (!near(got, want, 1))
                QFAIL(qPrintable(QStringLiteral("%1 at %2,%3, expected %4")
                                     .arg(QString::fromLatin1(describe(got)), QString::number(x),
                                         QString::number(y), QString::fromLatin1(describe(want)))));
        }
    }
}

void TestPicture::flatColourStaysFlat_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QRgb>("colour");
    // Averaging a flat area with weights that sum to one must give back its colour exactly, so no
    // tolerance is allowed.
    const QRgb grey = qRgb(120, 130, 140);
    const QRgb white = qRgb(255, 255, 255);
    QTest::addRow("wide") << QSize(3001, 997) << QSize(1024, 340) << grey;
    // 2 x 30000 fits to 768 rows; its width, 2 x 768 / 30000 = 0.05, is kept at 1 column.
    QTest::addRow("thread of 30000 rows") << QSize(2, 30000) << QSize(1, 768) << grey;
    QTest::addRow("thread of 30000 columns") << QSize(30000, 3) << QSize(1024, 1) << grey;
    QTest::addRow("enlarged 4:3") << QSize(4, 3) << QSize(1024, 768) << grey;
    // As many white rows in one output row as a 16-bit sum holds, and more.
    QTest::addRow("white, 256 rows to an output row") << QSize(4, 196608) << QSize(1, 768) << white;
    QTest::addRow("white, 280 rows to an output row") << QSize(4, 215040) << QSize(1, 768) << white;
}

void TestPicture::flatColourStaysFlat()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, expected);
    QFETCH(QRgb, colour);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(colour);
    Bitmap out;
    QVERIFY(renderBytes(bmpBytes(image), Format::Bmp, QSize(1024, 768), out));
    QCOMPARE(QSize(out.width(), out.height()), expected);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (pixelAt(out, x, y) != colour)
                QFAIL(describe(pixelAt(out, x, y)).constData());
}

void TestPicture::writtenHeaderReadsBack()
{
    Bitmap out;
    // 7 x 5 is smaller than the screen and not 4:3, so it stays at its size; its 21-byte rows need
    // padding in the file.
    QVERIFY(renderBytes(bmpBytes(quadrants(7, 5)), Format::Bmp, QSize(1024, 768), out));
    // fileHeader() followed by the pixel bytes must make a complete BMP file that QImage can read
    // back.
    const auto header = out.fileHeader();
    QByteArray file(reinterpret_cast<const char *>(header.data()), qsizetype(header.size()));
    file.append(
        reinterpret_cast<const char *>(out.pixels().data()), qsizetype(out.pixels().size()));
    QImage read;
    QVERIFY(read.loadFromData(file, "BMP"));
    QCOMPARE(read.size(), QSize(7, 5));
    QCOMPARE(read.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(read.pixel(6, 4), qRgb(255, 255, 255));
    // The 32-bit little-endian value at byte 2 of a BMP file is the file's total size, so it must
    // equal the bytes assembled here.
    QCOMPARE(qFromLittleEndian<quint32>(file.constData() + 2), quint32(file.size()));
}

void TestPicture::badInput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("reason");
    const auto jpeg = int(Format::Jpeg);
    const auto bmp = int(Format::Bmp);
    const QByteArray goodJpeg = jpegBytes(quadrants(64, 48));
    const QByteArray goodBmp = bmpBytes(quadrants(6, 4));
    const QByteArray paletted = bmpBytes(quadrants(6, 4), { 8 });
    // jpegSizeField gives the offset of the frame's height; the width follows 2 bytes later, both
    // big-endian, so the next two lines make the picture declare 65000 x 65000.
    const qsizetype sizeField = jpegSizeField(goodJpeg);
    QByteArray hugeJpeg = goodJpeg;
    qToBigEndian<quint16>(65000, hugeJpeg.data() + sizeField);
    qToBigEndian<quint16>(65000, hugeJpeg.data() + sizeField + 2);
    // Repeatable junk bytes that start with neither a JPEG nor a BMP signature.
    QByteArray junk(3000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) % 251);

    // reason only has to appear somewhere in the error text, so each row names the part of the
    // message that tells the cause.
    QTest::addRow("empty jpeg") << QByteArray() << jpeg << "Premature end";
    QTest::addRow("empty bmp") << QByteArray() << bmp << "too short";
    QTest::addRow("junk as jpeg") << junk << jpeg << "Not a JPEG";
    QTest::addRow("junk as bmp") << junk << bmp << "not a bitmap";
    QTest::addRow("truncated jpeg")
        << goodJpeg.left(goodJpeg.size() / 2) << jpeg << "Premature end";
    QTest::addRow("jpeg without its end") << goodJpeg.chopped(2) << jpeg << "Premature end";
    QTest::addRow("jpeg read as bmp") << goodJpeg << bmp << "not a bitmap";
    QTest::addRow("bmp read as jpeg") << goodBmp << jpeg << "Not a JPEG";
    QTest::addRow("jpeg declaring 65000 x 65000") << hugeJpeg << jpeg << "limit";
    QTest::addRow("thousands of progressive scans") << jpegBytes(quadrants(16, 16),
        { 95, false, JpegKind::Rgb, 10 }) << jpeg << "progressive scans";
    // patched32 overwrites a 32-bit field: offset 18 holds the width and 22 the height.
    // quint32(-6) stores a width of -6 as two's complement.
    QTest::addRow("bmp negative width")
        << patched32(goodBmp, 18, quint32(-6)) << bmp << "without pixels";
    QTest::addRow("bmp zero width") << patched32(goodBmp, 18, 0) << bmp << "without pixels";
    QTest::addRow("bmp zero height") << patched32(goodBmp, 22, 0) << bmp << "without pixels";
    // 0x80000000 as a signed height is the most negative 32-bit value, which cannot be negated
    // within 32 bits; it must be refused as over the limit.
    QTest::addRow("bmp most negative height")
        << patched32(goodBmp, 22, 0x80000000u) << bmp << "limit";
    QTest::addRow("bmp huge width") << patched32(goodBmp, 18, 0x7FFFFFFF) << bmp << "limit";
    QTest::addRow("bmp huge height") << patched32(goodBmp, 22, 0x7FFFFFFF) << bmp << "limit";
    QTest::addRow("bmp 65000 x 65000 in a small file")
        << patched32(patched32(goodBmp, 18, 65000), 22, 65000) << bmp << "limit";
    QTest::addRow("bmp wider than its data")
        << patched32(goodBmp, 18, 20000) << bmp << "pixel data past the end";
    QTest::addRow("bmp truncated pixels") << goodBmp.chopped(1) << bmp << "pixel data past the end";
    // Offset 10 holds where the pixel data starts; a start before the end of the headers is
    // refused as well as one past the file's end.
    QTest::addRow("bmp pixel offset past the end")
        << patched32(goodBmp, 10, 0xFFFFFF00u) << bmp << "pixel data past the end";
    QTest::addRow("bmp pixel offset in the headers")
        << patched32(goodBmp, 10, 20) << bmp << "inside the headers";
    // Offset 46 holds the number of palette colours: 256 cannot fit in this small file, and 100000
    // is more than a palette can hold.
    QTest::addRow("bmp palette past the end")
        << patched32(paletted, 46, 256) << bmp << "palette past the end";
    QTest::addRow("bmp palette over 256")
        << patched32(paletted, 46, 100000) << bmp << "palette too large";
    // The file is cut to 60 bytes while the header-size field, at offset 14, claims 124 bytes.
    QTest::addRow("bmp header size past the end")
        << patched32(goodBmp.left(60), 14, 124) << bmp << "header past the end";
    QTest::addRow("bmp header size overflowing")
        << patched32(goodBmp, 14, 0xFFFFFFF0u) << bmp << "unsupported bitmap header";
    // Offset 28 holds the bits per pixel and offset 30 the compression; run-length compression is
    // refused on a 24-bit picture, and value 4 on a paletted one.
    QTest::addRow("bmp 2 bits per pixel") << patched32(goodBmp, 28, 2) << bmp << "bits per pixel";
    QTest::addRow("bmp run-length compression of 24 bits")
        << patched32(goodBmp, 30, 1) << bmp << "unsupported compression";
    QTest::addRow("bmp JPEG compression") << patched32(paletted, 30, 4) << bmp << "compression";
    // In the masked 32-bit file the first mask follows the 40-byte header at 14 + 40 = 54;
    // 0x00F0F000 is not one run of set bits.
    QTest::addRow("bmp scattered mask bits")
        << patched32(bmpBytes(quadrants(6, 4), { 32, 40, false, true }), 54, 0x00F0F000u) << bmp
        << "masks";
    // The file is cut to 56 bytes, its compression set to masks and its bits per pixel to 32, so
    // the masks that should follow the header at byte 54 do not fit.
    QTest::addRow("bmp masks past the end")
        << patched32(goodBmp.left(56), 30, 3).replace(28, 2, QByteArray("\x20\x00", 2)) << bmp
        << "masks past the end";
}

void TestPicture::badInput()
{
    QFETCH(QByteArray, file);
    QFETCH(int, format);
    QFETCH(QString, reason);
    Bitmap out;
    Report report;
    // A refused file makes render return false, gives the reason in report.error and leaves the
    // bitmap null, with no partial picture.
    QVERIFY(!renderBytes(file, Format(format), QSize(1024, 768), out, &report));
    QVERIFY2(QString::fromStdString(report.error).contains(reason), report.error.c_str());
    QVERIFY(out.isNull());
}

void TestPicture::rleMatchesUncompressed_data()
{
    QTest::addColumn<RleOptions>("options");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("expected");
    const QSize xga(1024, 768);
    // RleOptions give 4 or 8 bits and whether the encoder uses deltas and ends early.
    QTest::addRow("RLE8 runs and absolute runs")
        << RleOptions { 8 } << QSize(37, 23) << xga << QSize(37, 23);
    QTest::addRow("RLE8 with deltas and an early end")
        << RleOptions { 8, true } << QSize(37, 23) << xga << QSize(37, 23);
    QTest::addRow("RLE4 runs and absolute runs")
        << RleOptions { 4 } << QSize(37, 23) << xga << QSize(37, 23);
    QTest::addRow("RLE4 with deltas and an early end")
        << RleOptions { 4, true } << QSize(37, 23) << xga << QSize(37, 23);
    QTest::addRow("RLE4 even width")
        << RleOptions { 4, true } << QSize(40, 9) << xga << QSize(40, 9);
    QTest::addRow("RLE8 wider than 255")
        << RleOptions { 8, true } << QSize(700, 30) << xga << QSize(700, 30);
    // 300 x 200 on 100 x 80 is width-limited: 200 x 100 / 300 is about 66.7, giving 67. 40 x 30
    // has the 4:3 proportions of 100 x 75 and is enlarged to it.
    QTest::addRow("RLE8 shrunk") << RleOptions { 8, true } << QSize(300, 200) << QSize(100, 80)
                                 << QSize(100, 67);
    QTest::addRow("RLE4 enlarged")
        << RleOptions { 4, true } << QSize(40, 30) << QSize(100, 75) << QSize(100, 75);
}

void TestPicture::rleMatchesUncompressed()
{
    QFETCH(RleOptions, options);
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    QFETCH(QSize, expected);
    const QImage image = rlePicture(picture.width(), picture.height());
    const QByteArray rle = rleBmpBytes(image, options);
    const QByteArray plain = bmpBytes(image, { 8 });
    // The encoder used what it was asked to: runs, and deltas only when asked.
    QVERIFY(rle.size() < plain.size());
    Bitmap fromRle, fromPlain;
    Report report;
    QVERIFY2(renderBytes(rle, Format::Bmp, screen, fromRle, &report), report.error.c_str());
    QVERIFY(renderBytes(plain, Format::Bmp, screen, fromPlain));
    QCOMPARE(QSize(fromRle.width(), fromRle.height()), expected);
    QCOMPARE(QSize(report.decoded.width, report.decoded.height), picture);
    // Both renders must be identical byte for byte, including after resampling, so the compressed
    // path cannot differ from the plain one anywhere.
    QVERIFY(fromRle.pixels() == fromPlain.pixels());
    // Only a picture kept at its own size has one source pixel per output pixel to compare
    // against.
    if (expected == picture) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(describe(pixelAt(fromRle, x, y)), describe(image.pixel(x, y)));
    }
}

void TestPicture::rleStreams_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("pixels");
    // char(v) keeps the low 8 bits, so each value becomes one byte of the stream.
    auto bytes = [](std::initializer_list<int> list) {
        QByteArray b;
        for (int v : list)
            b.append(char(v));
        return b;
    };
    QTest::addRow("run to the end of the row") << 4 << 1 << 8 << bytes({ 4, 1, 0, 1 }) << "WWWW";
    QTest::addRow("last row ended by its end of line")
        << 2 << 1 << 8 << bytes({ 2, 1, 0, 0 }) << "WW";
    QTest::addRow("delta to the right")
        << 4 << 1 << 8 << bytes({ 0, 2, 2, 0, 2, 1, 0, 1 }) << "BBWW";
    QTest::addRow("delta up keeps the column")
        << 3 << 2 << 8 << bytes({ 1, 1, 0, 2, 1, 1, 1, 1, 0, 1 }) << "BBW/WBB";
    // The expected text lists rows top first; pixels the stream never sets come out black in these
    // rows.
    QTest::addRow("end of bitmap fills the rest")
        << 2 << 3 << 8 << bytes({ 2, 1, 0, 1 }) << "BB/BB/WW";
    QTest::addRow("end of line fills the row")
        << 3 << 2 << 8 << bytes({ 1, 1, 0, 0, 3, 1, 0, 1 }) << "WWW/WBB";
    QTest::addRow("absolute run padded")
        << 3 << 1 << 8 << bytes({ 0, 3, 1, 0, 1, 0, 0, 1 }) << "WBW";
    QTest::addRow("RLE4 run alternates") << 5 << 1 << 4 << bytes({ 5, 0x10, 0, 1 }) << "WBWBW";
    QTest::addRow("RLE4 absolute run of 3")
        << 3 << 1 << 4 << bytes({ 0, 3, 0x10, 0x10, 0, 1 }) << "WBW";
    QTest::addRow("RLE4 absolute run padded")
        << 6 << 1 << 4 << bytes({ 0, 6, 0x11, 0x00, 0x11, 0, 0, 1 }) << "WWBBWW";
    QTest::addRow("data after the last row is not read")
        << 1 << 1 << 8 << bytes({ 1, 1, 0, 0, 9 }) << "W";
}

void TestPicture::rleStreams()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(QByteArray, stream);
    QFETCH(QString, pixels);
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(rleStreamBytes(width, height, bits, stream), Format::Bmp, QSize(1024, 768),
                 out, &report),
        report.error.c_str());
    QCOMPARE(blackAndWhite(out), pixels);
}

void TestPicture::badRleStreams_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    // Builds a whole BMP file around the given stream with rleStreamBytes; a negative height, as
    // in the top-down row, marks storage from the top.
    auto rle = [](int width, int height, int bits, std::initializer_list<int> list) {
        QByteArray b;
        for (int v : list)
            b.append(char(v));
        return rleStreamBytes(width, height, bits, b);
    };
    QTest::addRow("encoded run past the row")
        << rle(4, 1, 8, { 5, 1, 0, 1 }) << "run past the end of a row";
    QTest::addRow("second run past the row")
        << rle(4, 1, 8, { 3, 1, 2, 1, 0, 1 }) << "run past the end of a row";
    QTest::addRow("RLE4 odd run past the row")
        << rle(3, 1, 4, { 4, 0x11, 0, 1 }) << "run past the end of a row";
    QTest::addRow("absolute run past the row")
        << rle(4, 1, 8, { 0, 5, 1, 1, 1, 1, 1, 0, 0, 1 }) << "run past the end of a row";
    QTest::addRow("RLE4 absolute run past the row")
        << rle(4, 1, 4, { 0, 5, 0x11, 0x11, 0x10, 0, 0, 1 }) << "run past the end of a row";
    QTest::addRow("run on a row after a full one")
        << rle(2, 1, 8, { 2, 1, 1, 1, 0, 1 }) << "run past the end of a row";
    QTest::addRow("delta past the row")
        << rle(4, 1, 8, { 2, 1, 0, 2, 3, 0, 0, 1 }) << "delta past the end of a row";
    QTest::addRow("delta past the top")
        << rle(4, 2, 8, { 0, 2, 0, 2, 0, 1 }) << "delta past the top";
    QTest::addRow("delta of 255 rows")
        << rle(4, 3, 8, { 0, 2, 0, 255, 0, 1 }) << "delta past the top";
    QTest::addRow("ends inside the picture")
        << rle(4, 2, 8, { 4, 1, 0, 0 }) << "ends before the picture";
    QTest::addRow("ends inside a pair") << rle(4, 1, 8, { 4 }) << "ends before the picture";
    QTest::addRow("absolute run cut short")
        << rle(8, 1, 8, { 0, 6, 1, 1 }) << "ends before the picture";
    QTest::addRow("absolute run without its pad")
        << rle(3, 1, 8, { 0, 3, 1, 1, 1 }) << "ends before the picture";
    QTest::addRow("delta cut short") << rle(8, 1, 8, { 0, 2, 1 }) << "ends before the picture";
    QTest::addRow("no data") << rle(8, 1, 8, {}) << "pixel data past the end";
    QTest::addRow("stored top-down") << rle(4, -2, 8, { 0, 1 }) << "top-down";
    // Compression value 1 is set on a 4-bit file and 2 on an 8-bit one, pairing each run-length
    // kind with the wrong depth.
    QTest::addRow("RLE8 on 4 bits")
        << patched32(rle(4, 1, 4, { 0, 1 }), 30, 1) << "unsupported compression";
    QTest::addRow("RLE4 on 8 bits")
        << patched32(rle(4, 1, 8, { 0, 1 }), 30, 2) << "unsupported compression";
}

void TestPicture::badRleStreams()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    Bitmap out;
    Report report;
    QVERIFY(!renderBytes(file, Format::Bmp, QSize(1024, 768), out, &report));
    QVERIFY2(QString::fromStdString(report.error).contains(reason), report.error.c_str());
    QVERIFY(out.isNull());
}

void TestPicture::budgetFromTheHeader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("reason");
    const auto jpeg = int(Format::Jpeg);
    const auto bmp = int(Format::Bmp);
    const QByteArray progressive = jpegBytes(quadrants(64, 48), { 95, true });
    // Takes the file by value so each call patches its own copy, and writes the height before the
    // width, as the JPEG frame stores them.
    auto sized = [](QByteArray file, int width, int height) {
        const qsizetype at = jpegSizeField(file);
        qToBigEndian<quint16>(quint16(height), file.data() + at);
        qToBigEndian<quint16>(quint16(width), file.data() + at + 2);
        return file;
    };
    // A progressive JPEG keeps the coefficients of the whole picture: 6 bytes a pixel for three
    // full-size components, so 12000 x 12000 needs 864 MB whatever the screen.
    QTest::addRow("progressive 12000 x 12000") << sized(progressive, 12000, 12000) << jpeg
                                               << QSize(1024, 768) << "more memory than the limit";
    // 60000 x 3000 pixels and a 60000-wide screen: the fitted bitmap alone is 540 MB.
    QTest::addRow("bmp fitted to a huge screen")
        << rleStreamBytes(60000, 3000, 8, QByteArray("\x00\x01", 2)) << bmp << QSize(60000, 3000)
        << "more memory than the limit";
    // A baseline JPEG declaring 60000 x 3000 fitted to a 60000 x 3000 screen needs, like the BMP
    // row, a 540 MB fitted bitmap.
    QTest::addRow("jpeg fitted to a huge screen") << sized(jpegBytes(quadrants(64, 48)), 60000,
        3000) << jpeg << QSize(60000, 3000) << "more memory than the limit";
    // These two BMPs declare sizes over the pixel limit in the header alone and are refused before
    // any pixels are read.
    QTest::addRow("bmp one pixel wide, rows over the limit")
        << patched32(patched32(bmpBytes(quadrants(6, 4)), 18, 1), 22, 3'125'001) << bmp
        << QSize(1024, 768) << "larger than the limit";
    QTest::addRow("bmp over the pixel limit")
        << patched32(patched32(bmpBytes(quadrants(6, 4)), 18, 20000), 22, 10001) << bmp
        << QSize(1024, 768) << "larger than the limit";
}

void TestPicture::budgetFromTheHeader()
{
    QFETCH(QByteArray, file);
    QFETCH(int, format);
    QFETCH(QSize, screen);
    QFETCH(QString, reason);
    Bitmap out;
    Report report;
    QVERIFY(!renderBytes(file, Format(format), screen, out, &report));
    QVERIFY2(QString::fromStdString(report.error).contains(reason), report.error.c_str());
    // Only memory refusals check the estimate: report.memory must then exceed MaxMemory.
    if (reason.contains(QStringLiteral("memory")))
        QVERIFY(report.memory > MaxMemory);
    QVERIFY(out.isNull());
}

void TestPicture::stopEndsTheRendering()
{
    const QByteArray files[] = { bmpBytes(quadrants(64, 48)), rleBmpBytes(rlePicture(64, 48)),
        jpegBytes(quadrants(64, 48)), jpegBytes(quadrants(64, 48), { 95, true }) };
    for (const QByteArray &file : files) {
        // BMP files start with the bytes BM; the rest are JPEG. The four files cover a plain BMP,
        // a run-length BMP, a baseline JPEG and a progressive JPEG.
        const Format format = file.startsWith("BM") ? Format::Bmp : Format::Jpeg;
        // The stop flag is already set when rendering begins, so each kind must notice it and give
        // up with the error text stopped.
        const std::atomic<bool> stop { true };
        MemoryInput input(file.constData(), std::size_t(file.size()));
        Bitmap out;
        Report report;
        QVERIFY(!render(input, format, 1024, 768, out, &report, &stop));
        QCOMPARE(QString::fromStdString(report.error), QStringLiteral("stopped"));
        // The same file renders when not stopped.
        const std::atomic<bool> go { false };
        // A fresh MemoryInput, so the second render starts at the first byte again.
        MemoryInput again(file.constData(), std::size_t(file.size()));
        QVERIFY(render(again, format, 1024, 768, out, &report, &go));
        // A successful render reports a memory use above 0 and below MaxMemory.
        QVERIFY(report.memory > 0 && report.memory < MaxMemory);
    }
}

void TestPicture::memoryFollowsTheOutput_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("expected");
    // Takes the headers of a 1 x 1 BMP of the given depth up to its pixel offset, appends zeroed
    // rows whose stride is rounded up to 4 bytes, then patches in the width and height. For
    // 16,000,000 pixels at 1 bit the stride is (16,000,031 / 32) x 4 = 2,000,000 bytes, so two
    // rows are 4 MB; 1 pixel at 24 bits is 4 bytes a row.
    auto zeros = [](int width, int height, int bits) {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::black);
        QByteArray head = bmpBytes(image, { bits });
        const qsizetype offset = qFromLittleEndian<quint32>(head.constData() + 10);
        const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4;
        head = head.left(offset);
        head.append(QByteArray(stride * height, '\0'));
        return patched32(patched32(head, 18, quint32(width)), 22, quint32(height));
    };
    // Each expected size follows the fitting rules: 16,000,000 x 2 keeps 1 row at width 1024, 1 x
    // 3,000,000 keeps 1 column at height 768, and 60000 x 3000 gives 1024 x 51.2, so 51.
    QTest::addRow("1 bit, 16 000 000 x 2") << zeros(16'000'000, 2, 1) << QSize(1024, 1);
    QTest::addRow("24 bits, 1 x 3 000 000") << zeros(1, 3'000'000, 24) << QSize(1, 768);
    QTest::addRow("8 bits, 100 000 x 20") << zeros(100'000, 20, 8) << QSize(1024, 1);
    QTest::addRow("RLE8, 60 000 x 3 000")
        << rleStreamBytes(60000, 3000, 8, QByteArray("\x00\x01", 2)) << QSize(1024, 51);
}

// The rendering's buffers are as wide as the output, however wide or tall the picture.
void TestPicture::memoryFollowsTheOutput()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, expected);
    Bitmap out;
    Report report;
    QVERIFY2(renderBytes(file, Format::Bmp, QSize(1024, 768), out, &report), report.error.c_str());
    QCOMPARE(QSize(out.width(), out.height()), expected);
    // Memory may exceed the output pixels by at most 1 MiB (1 << 20 bytes); for 1024 x 51 at three
    // bytes a pixel the pixels are 156,672 bytes, however large the source.
    QVERIFY2(report.memory < out.pixels().size() + (1u << 20),
        QByteArray::number(qulonglong(report.memory)).constData());
}

// Runs without a widget application, since these tests only decode into memory.
QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"
