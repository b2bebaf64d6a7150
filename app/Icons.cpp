/*
 * Paints the program's pictures with QPainter at run time. applicationIcon puts a clock face at
 * six sizes into one QIcon. menuImageList fills indices 0 to 10 with 16 by 16 glyphs from
 * drawGlyph's switch; indices without a case fall back to tinted clock faces.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap canvas(int size)
{
    QPixmap pixmap(size, size);
    // A new QPixmap's content is undefined, so it is cleared to transparent before anything is
    // drawn.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A round clock face with a small bell on top: the program's mark.
QPixmap drawClock(int size)
{
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 32-unit space: for size 16 the scale is 0.5, so the 25-unit face comes out
    // 12.5 pixels across.
    const qreal s = size / 32.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(90, 40, 10), 1.5));
    p.setBrush(QColor(250, 170, 40));
    p.drawEllipse(QRectF(13, 1, 6, 5));
    p.setBrush(QColor(255, 248, 230));
    p.setPen(QPen(QColor(200, 90, 20), 3));
    p.drawEllipse(QRectF(3.5, 5.5, 25, 25));
    p.setPen(QPen(QColor(60, 40, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    // Both hands start at the face's centre, 16,18 (3.5 + 12.5 and 5.5 + 12.5).
    p.drawLine(QPointF(16, 18), QPointF(16, 10));
    p.drawLine(QPointF(16, 18), QPointF(22, 21));
    return pixmap;
}

QPixmap drawGlyph(int index)
{
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(40, 60, 110), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    switch (index) {
    case 2: // exit: a red cross in a circle
        p.setBrush(QColor(220, 60, 50));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
        break;
    case 3: // review: a list on a sheet
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        p.drawLine(QPointF(5, 11), QPointF(9, 11));
        break;
    case 4: // about: an "i" in a blue circle
        p.setBrush(QColor(50, 110, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(8, 4.5));
        p.drawLine(QPointF(8, 7.5), QPointF(8, 12));
        break;
    case 7: { // options: a cog
        p.setBrush(QColor(150, 150, 160));
        p.setPen(QPen(QColor(70, 70, 80), 1));
        // Eight teeth 45 degrees apart, each a 3 by 4 rectangle reaching up from the centre once
        // the origin is moved to 8,8. save and restore undo each rotation, so the turns do not add
        // up.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(8, 8);
            p.rotate(i * 45);
            p.drawRect(QRectF(-1.5, -7.5, 3, 4));
            p.restore();
        }
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
        break;
    }
    case 9: // hide: a menu with an arrow down
        p.setBrush(QColor(230, 235, 245));
        p.drawRect(QRectF(1.5, 1.5, 13, 8));
        p.drawLine(QPointF(8, 10), QPointF(8, 15));
        p.drawLine(QPointF(5.5, 12.5), QPointF(8, 15));
        p.drawLine(QPointF(10.5, 12.5), QPointF(8, 15));
        break;
    case 10: // add: a green plus
        p.setPen(QPen(QColor(40, 150, 60), 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
        break;
    default: { // the icons no item shows: small clock faces in other colours
        // The hue steps 37 degrees per index and wraps at 360: index 0 gives 0, index 5 gives 185,
        // index 8 gives 296.
        p.setBrush(QColor::fromHsv((index * 37) % 360, 90, 240));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    }
    }
    return pixmap;
}

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    // QIcon picks among these pixmaps by the size asked for.
    for (int size : { 16, 22, 24, 32, 48, 64 })
        icon.addPixmap(drawClock(size));
    return icon;
}

QList<QIcon> menuImageList()
{
    QList<QIcon> icons;
    for (int i = 0; i < 11; ++i)
        icons << QIcon(drawGlyph(i));
    return icons;
}
