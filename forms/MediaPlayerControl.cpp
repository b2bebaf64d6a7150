#include "forms/MediaPlayerControl.h"

#include "platform/MediaPlayer.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QToolButton>

namespace {

// The two glyphs: a triangle for Play, a square for Stop.
QIcon glyph(bool play)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    if (play)
        painter.drawPolygon(QPolygon({ QPoint(2, 1), QPoint(11, 6), QPoint(2, 11) }));
    else
        painter.drawRect(2, 2, 8, 8);
    return QIcon(pixmap);
}

QToolButton *playerButton(QWidget *parent, const QString &name, const QString &hint, bool play)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIcon(glyph(play));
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
    setFocusProxy(btPlay);
    connect(btPlay, &QToolButton::clicked, this,
        [this] { tockel::guarded([this] { m_player->play(); }); });
    connect(btStop, &QToolButton::clicked, this,
        [this] { tockel::guarded([this] { m_player->stop(); }); });
}

TMediaPlayerControl::~TMediaPlayerControl()
{
    try {
        m_player->close();
    } catch (...) {
    }
}
