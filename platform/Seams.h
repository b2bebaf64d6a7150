// Everything outside the process is reached through these seams. The program entry installs the
// production implementations; tests install fakes.
#pragma once

#include <functional>
#include <memory>

namespace tockel {

class Clock;
class MessageBoxes;
class MediaPlayer;
class AutoStart;
class Desktop;
class TrayHost;
class Notifications;

struct Seams
{
    Clock *clock = nullptr;
    MessageBoxes *messages = nullptr;
    AutoStart *autoStart = nullptr;
    Desktop *desktop = nullptr;
    // Whether a tray host is there for the notification icon; none when null.
    TrayHost *trayHost = nullptr;
    // The desktop's notification service; reminders go only to their boxes when null.
    Notifications *notifications = nullptr;
    // Makes a new sound player (the main window's and the add dialog's players).
    std::function<std::unique_ptr<MediaPlayer>()> createPlayer;
};

Seams &seams();

} // namespace tockel
