// How the program's modal windows block: each runs its own nested loop, but blocks only its own
// parent windows, so that the tray icon, its menu and the timers stay live while a dialog or a box
// is open (an application-modal window would also block the tray icon's own window).
#pragma once

#include <QWidget>

namespace tockel {

inline void makeModalBesideTray(QWidget *window)
{
    window->setWindowModality(Qt::WindowModal);
}

} // namespace tockel
