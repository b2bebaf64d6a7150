// Runs test code while a modal window is open: for calls that open a window and block in its own
// loop until it closes.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tockel::test {

// Calls action with the active modal window as soon as one shows (checked every 10 ms), from
// inside that window's loop. Arm it before the call that opens the window.
inline void whenModalShown(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(10, [action = std::move(action)] {
        if (QWidget *modal = QApplication::activeModalWidget())
            action(modal);
        else
            whenModalShown(action);
    });
}

} // namespace tockel::test
