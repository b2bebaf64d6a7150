// TForm1: the hidden main window. It owns the tray icon, the popup menu, the three timers that
// drive the program, the wallpaper action and the media player on which every sound plays.
#pragma once

#include "TTimer.h"

#include <QWidget>
#include <memory>

namespace tockel {
class MediaPlayer;
}

class TForm1 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Creation: AppFolder, the connection string, then the start-up sequence.
    void FormCreate();

    std::unique_ptr<tockel::MediaPlayer> MediaPlayer1;
    tockel::TTimer *Timer1 = nullptr;
    tockel::TTimer *Timer2 = nullptr;
    tockel::TTimer *Timer3 = nullptr;
};

extern TForm1 *Form1;

// The executable's folder with a trailing "/".
QString executableFolder();
