/*
 * Builds a strip of two glyph buttons that drive a player from seams().createPlayer(), which the
 * control owns for its whole life. The constructor lays out Play and Stop with no margins. Each
 * click calls play() or stop() on that player through tockel::guarded. The destructor calls
 * close() on the player.
 */
#include "forms/MediaPlayerControl.h"

#include "platform/MediaPlayer.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/SkinGlyphButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolButton>

namespace {

// The two glyphs, in the button's text colour: a triangle for Play, a square for Stop.
QToolButton *playerButton(QWidget *parent, const QString &name, const QString &hint, bool play)
{
    // The lambda paints in whatever colour the button hands it, so one drawing serves every skin:
    // play picks the triangle, otherwise an 8 x 8 square inside the 12 x 12 glyph.
    auto *button = new TbsSkinGlyphButton(
        QSize(12, 12),
        [play](QPainter &painter, const QColor &color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            if (play)
                painter.drawPolygon(QPolygon({ QPoint(2, 1), QPoint(11, 6), QPoint(2, 11) }));
            else
                painter.drawRect(2, 2, 8, 8);
        },
        parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::TabFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

TMediaPlayerControl::TMediaPlayerControl(QWidget *parent)
    : QWidget(parent)
    , m_player(tockel::seams().createPlayer())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    btPlay = playerButton(this, QStringLiteral("btPlay"), QStringLiteral("Play"), true);
    btStop = playerButton(this, QStringLiteral("btStop"), QStringLiteral("Stop"), false);
    layout->addWidget(btPlay);
    layout->addWidget(btStop);
    // Focus given to the whole control lands on Play.
    setFocusProxy(btPlay);
    connect(btPlay, &QToolButton::clicked, this,
        [this] { tockel::guarded([this] { m_player->play(); }); });
    connect(btStop, &QToolButton::clicked, this,
        [this] { tockel::guarded([this] { m_player->stop(); }); });
}

TMediaPlayerControl::~TMediaPlayerControl()
{
    // A throw out of a destructor would end the program, since destructors are implicitly
    // noexcept, so any exception from close() is swallowed here.
    try {
        m_player->close();
    } catch (...) {
    }
}
