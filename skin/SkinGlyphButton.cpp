/*
 * Draws the glyph into the button's icon and redraws it only when a palette or style change alters
 * the button's text colour. The constructor makes the first drawing, which sets both the icon and
 * the colour it was drawn with.
 */
#include "skin/SkinGlyphButton.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

TbsSkinGlyphButton::TbsSkinGlyphButton(const QSize &glyphSize, Painter painter, QWidget *parent)
    : QToolButton(parent)
    , m_painter(std::move(painter))
{
    setIconSize(glyphSize);
    updateGlyph();
}

QColor TbsSkinGlyphButton::glyphColor() const
{
    return palette().color(QPalette::Active, QPalette::ButtonText);
}

void TbsSkinGlyphButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateGlyph();
}

void TbsSkinGlyphButton::updateGlyph()
{
    const QColor color = glyphColor();
    // An unchanged colour skips the work, unless no icon has been set yet.
    if (color == m_drawnWith && !icon().isNull())
        return;
    m_drawnWith = color;
    const qreal ratio = 2.0;
    // The pixmap has twice the icon's pixels and is marked as ratio 2. A 16x16 glyph is painted on
    // 32x32 pixels, so it stays sharp on dense screens.
    QPixmap pixmap(iconSize() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        m_painter(painter, color);
    }
    setIcon(QIcon(pixmap));
}
