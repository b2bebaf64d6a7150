// SIGTERM (as at logout), SIGINT and SIGHUP end the program the way "exit" does, unless the program
// was started with them ignored. The handler only writes the signal's number to a pipe; the event
// loop reads it and emits received().
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tockel {

class ExitSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers (once per process): a signal that comes before the event loop runs
    // waits in the pipe. They stay to the end of the process, so a second signal cannot cut the
    // clean-up short. False when the pipe or a handler could not be set up.
    static bool install();
    // Installs the handlers when that was not done yet, and reads the pipe from the event loop.
    explicit ExitSignals(QObject *parent = nullptr);
    ExitSignals(const ExitSignals &) = delete;
    ExitSignals &operator=(const ExitSignals &) = delete;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tockel
