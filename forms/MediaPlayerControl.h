// The media player control: a Play and a Stop button on a sound player of its own, which it closes
// when it goes.
#pragma once

#include <QWidget>
#include <memory>

class QToolButton;
namespace tockel {
class MediaPlayer;
}

class TMediaPlayerControl : public QWidget
{
    Q_OBJECT
public:
    explicit TMediaPlayerControl(QWidget *parent = nullptr);
    ~TMediaPlayerControl() override;

    // The player behind the buttons: set its file name and open it to make the buttons play it.
    tockel::MediaPlayer &player() const { return *m_player; }

    QToolButton *btPlay = nullptr;
    QToolButton *btStop = nullptr;

private:
    std::unique_ptr<tockel::MediaPlayer> m_player;
};
