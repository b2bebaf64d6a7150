// Build tool: makes the start-up sound REMINDER.WAV and the sample wallpaper pictures.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <cstdio>

namespace {

// A soft two-note chime, 16-bit mono PCM.
bool writeChime(const QString &path)
{
    // The chime plays at 22050 samples a second, and each note lasts int(22050 * 0.45) = 9922
    // samples. The two notes together come to 19844 samples, or 39688 bytes of PCM.
    const int rate = 22050;
    const double notes[2] = { 880.0, 1318.5 };
    QByteArray pcm;
    for (int n = 0; n < 2; ++n) {
        const int count = int(rate * 0.45);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / rate;
            // The envelope rises linearly over the first 5 ms, since t * 200 reaches 1 at t =
            // 0.005. It then decays as e^(-4t), so each note starts without a click and has fallen
            // to about 0.17 by its end at 0.45 s.
            const double envelope = std::exp(-4.0 * t) * std::min(1.0, t * 200.0);
            // A second partial at twice the pitch is added at 0.3 strength, so the peak of s is at
            // most 1.3. Multiplied by 9000 that gives at most 11700, well inside the 16-bit range.
            const double s = envelope
                * (std::sin(2 * M_PI * notes[n] * t) + 0.3 * std::sin(4 * M_PI * notes[n] * t));
            const qint16 v = qint16(std::lround(s * 9000));
            char le[2];
            qToLittleEndian(v, le);
            pcm.append(le, 2);
        }
    }
    // The header is 44 bytes. The RIFF size is 36 plus the data size, which is the file length
    // less the 8 bytes taken by "RIFF" and this size field.
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF", 4);
    u32(36 + quint32(pcm.size()));
    wav.append("WAVEfmt ", 8);
    // The fmt chunk is 16 bytes: format 1 (PCM), one channel, the rate, a byte rate of rate * 2
    // because each frame is one two-byte sample, a block alignment of 2, and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data", 4);
    u32(quint32(pcm.size()));
    wav.append(pcm);
    QFile file(path);
    // Success only when the file opened and every byte of the buffer was written.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// A landscape of soft hills under a sky, in the given colours.
QImage landscape(int w, int h, QColor sky, QColor horizon, QColor hills, QColor sun)
{
    // The vertical gradient below covers the whole rect, so none of the RGB32 image's
    // uninitialised pixels remain.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, sky);
    g.setColorAt(0.7, horizon);
    p.fillRect(image.rect(), g);
    // The sun glow is centred 70% across and 35% down. Its radius is a quarter of the height, and
    // it fades to transparent at its edge.
    QRadialGradient glow(w * 0.7, h * 0.35, h * 0.25);
    glow.setColorAt(0, sun);
    glow.setColorAt(1, Qt::transparent);
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.7, h * 0.35), h * 0.25, h * 0.25);
    // Three hill layers are drawn back to front. Their baselines sit at 62%, 72% and 82% of the
    // height, they sway by 6% of the height with their own wavelength and phase, and each is
    // darker than the last: darker(100), darker(135), darker(170).
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path(QPointF(0, h));
        for (int x = 0; x <= w; x += 8) {
            const double y = h * (0.62 + 0.1 * layer)
                + h * 0.06 * std::sin(x * (0.004 + 0.002 * layer) + layer * 1.7);
            path.lineTo(x, y);
        }
        // The outline has points every 8 pixels from the bottom-left corner. Closing it at the
        // bottom-right corner fills the hill down to the image's bottom edge, even when the last
        // step stops short of w.
        path.lineTo(w, h);
        path.closeSubpath();
        p.setBrush(hills.darker(100 + 35 * layer));
        p.drawPath(path);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Exit code 2 means wrong usage. Exit code 1 means some file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkassets APPFOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The WallPaper folder is made first so the saves below can write into it. If it cannot be
    // made, those saves fail and the tool exits with 1.
    QDir().mkpath(folder + QStringLiteral("/WallPaper"));
    bool ok = writeChime(folder + QStringLiteral("/REMINDER.WAV"));
    // Because of the && chain, once one step fails no later picture is drawn or saved. The JPEGs
    // are saved at quality 90, and Noon is saved as BMP.
    ok = ok
        && landscape(1600, 1000, QColor(40, 90, 160), QColor(250, 200, 150), QColor(60, 120, 70),
            QColor(255, 240, 200))
               .save(folder + QStringLiteral("/WallPaper/Morning.jpg"), "JPG", 90);
    ok = ok
        && landscape(1920, 1080, QColor(20, 20, 60), QColor(200, 90, 60), QColor(50, 40, 70),
            QColor(255, 160, 80))
               .save(folder + QStringLiteral("/WallPaper/Dusk.jpg"), "JPG", 90);
    ok = ok
        && landscape(1024, 768, QColor(120, 180, 230), QColor(230, 240, 250), QColor(180, 140, 80),
            QColor(255, 255, 230))
               .save(folder + QStringLiteral("/WallPaper/Noon.bmp"), "BMP");
    return ok ? 0 : 1;
}
