// A tool button whose picture is a glyph drawn in the button's own text colour, and drawn again
// whenever the skin changes that colour, so that it reads on light and dark skins alike.
#pragma once

#include <QToolButton>
#include <functional>

class QPainter;

class TbsSkinGlyphButton : public QToolButton
{
    Q_OBJECT
public:
    // Draws the glyph into a glyphSize area with the given colour.
    using Painter = std::function<void(QPainter &, const QColor &)>;

    TbsSkinGlyphButton(const QSize &glyphSize, Painter painter, QWidget *parent = nullptr);

    // The colour the glyph is drawn in: the button's text colour.
    QColor glyphColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateGlyph();

    Painter m_painter;
    QColor m_drawnWith;
};
