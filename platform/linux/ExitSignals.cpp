#include "platform/linux/ExitSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tockel {

namespace {

constexpr int Handled[] = { SIGTERM, SIGINT, SIGHUP };

// The write end for the handler, the read end for the notifier; one pair per process.
int g_pipe[2] = { -1, -1 };

void onExitSignal(int signalNumber)
{
    const int saved = errno;
    const char byte = char(signalNumber);
    // A full pipe already holds a request to end; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool ExitSignals::install()
{
    static const bool installed = [] {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
            return false;
        struct sigaction action = {};
        action.sa_handler = onExitSignal;
        sigemptyset(&action.sa_mask);
        // Calls the signal breaks into go on; the event loop sees the byte when it next looks.
        action.sa_flags = SA_RESTART;
        bool all = true;
        for (const int signalNumber : Handled) {
            // A signal the starter chose to ignore (nohup, a background job) stays ignored.
            struct sigaction before = {};
            if (::sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            all = ::sigaction(signalNumber, &action, nullptr) == 0 && all;
        }
        return all;
    }();
    return installed;
}

ExitSignals::ExitSignals(QObject *parent)
    : QObject(parent)
{
    if (!install() && g_pipe[0] < 0) {
        qWarning("signals to end the program cannot be caught");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::drain);
}

void ExitSignals::drain()
{
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            Q_EMIT received(int(static_cast<unsigned char>(bytes[i])));
    }
}

} // namespace tockel
