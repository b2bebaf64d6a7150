/*
 * Runs external tools directly, without a shell. ProcessRunner starts the program with
 * posix_spawnp in a process group of its own. Its standard input and error go to /dev/null, and
 * its output goes into a non-blocking pipe. It then alternates short polls of that pipe with
 * non-blocking waitpid calls until the child ends, the time-out passes or cancel() sets the atomic
 * flag, and afterwards it kills the child's whole group. DeadlineRunner passes commands to another
 * runner only until a budget, counted from its construction, is used up. Fd closes the pipe ends
 * on every return path.
 */
#include "platform/linux/CommandRunner.h"

#include "platform/Log.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// The child gets this program's environment, so PATH and the session variables reach the tool.
extern char **environ;

namespace tockel {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd
{
public:
    // -1 stands for "no descriptor", and reset() never closes it.
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Reads what the pipe holds now, without waiting. False at its end.
bool drain(int fd, QByteArray &out)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // True only when the pipe is empty but still open; end of file (0) or any other error
        // gives false.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The program and its first argument, enough to tell the commands of a change apart in the log.
QByteArray commandText(const QString &program, const QStringList &arguments)
{
    // For example, "gsettings" with {"set", "x", "y"} gives "gsettings set".
    return (arguments.isEmpty() ? program : program + QLatin1Char(' ') + arguments.first())
        .toUtf8();
}

} // namespace

ProcessRunner::ProcessRunner(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

void ProcessRunner::cancel()
{
    m_cancelled = true;
}

CommandRunner::Result ProcessRunner::run(const QString &program, const QStringList &arguments)
{
    // Once cancelled, every later run fails at once with an empty Result, meaning ok is false and
    // there is no output.
    if (m_cancelled) {
        qCInfo(lcDesktop, "%s not run: the change was cancelled", qUtf8Printable(program));
        return {};
    }
    int pipeFds[2];
    // Close-on-exec keeps both ends out of every child; dup2 onto descriptor 1 gives the child a
    // copy without that flag, so its output still reaches the pipe.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        qCWarning(lcDesktop, "%s not run: %s", qUtf8Printable(program), std::strerror(errno));
        return {};
    }
    Fd readEnd(pipeFds[0]);
    Fd writeEnd(pipeFds[1]);
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    // texts owns the bytes that argv points into and must not change while argv is in use; all
    // pushes happen before the pointers are taken.
    std::vector<QByteArray> texts { program.toLocal8Bit() };
    for (const QString &argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that a hung tool is killed together with what it started; the
    // signal settings of this program are not handed down.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    // Group 0 makes the child's pid its group id, which is what kill(-pid) at the end relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns an error number instead of setting errno, hence
    // strerror(spawned).
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's write end is closed, so that end of file on the pipe depends only on the child
    // and whatever inherited its output.
    writeEnd.reset();
    if (spawned != 0) {
        qCWarning(
            lcDesktop, "%s cannot be started: %s", qUtf8Printable(program), std::strerror(spawned));
        return {};
    }

    Result result;
    QDeadlineTimer deadline(m_timeoutMs);
    int status = 0;
    bool ended = false;
    while (!ended) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        // A waitpid error other than EINTR also leaves the loop, with ended false, and is then
        // treated like a time-out.
        if (waited == pid || (waited < 0 && errno != EINTR)) {
            ended = waited == pid;
            break;
        }
        if (m_cancelled || deadline.hasExpired())
            break;
        // Short waits, so that a cancel is seen soon and the end of a program that left its
        // output pipe open to a child is not missed.
        pollfd p { readEnd.get(), POLLIN, 0 };
        // Waits at most 20 ms, or less when the deadline is nearer; with 7 ms left it waits 7 ms.
        const int wait = int(qMin<qint64>(20, deadline.remainingTime()));
        if (::poll(&p, 1, wait) > 0)
            drain(readEnd.get(), result.output);
    }
    ::kill(-pid, SIGKILL);
    if (!ended) {
        // Reaps the killed child, retrying when a signal interrupts the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        if (m_cancelled)
            qCInfo(lcDesktop, "%s stopped: the change was cancelled", qUtf8Printable(program));
        else
            qCWarning(lcDesktop, "%s stopped: no answer within %d ms",
                commandText(program, arguments).constData(), m_timeoutMs);
        return result;
    }
    // Collects any output written just before the child exited.
    drain(readEnd.get(), result.output);
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        qCWarning(lcDesktop, "%s failed with exit status %d",
            commandText(program, arguments).constData(), WEXITSTATUS(status));
    else if (!result.ok)
        qCWarning(lcDesktop, "%s ended by signal %d", commandText(program, arguments).constData(),
            WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    else
        qCDebug(lcDesktop, "ran %s %s", qUtf8Printable(program),
            qUtf8Printable(arguments.join(QLatin1Char(' '))));
    return result;
}

DeadlineRunner::DeadlineRunner(CommandRunner &runner, int budgetMs)
    : m_runner(runner)
    , m_budgetMs(budgetMs)
{
    // The budget counts from construction, not from the first run.
    m_clock.start();
}

CommandRunner::Result DeadlineRunner::run(const QString &program, const QStringList &arguments)
{
    // With a budget of 5000 ms, any run asked for after 5000 ms fails at once, while a run that
    // starts just before can still take the inner runner's full time-out.
    if (m_clock.elapsed() >= m_budgetMs) {
        qCWarning(lcDesktop, "%s not run: the change took longer than %lld ms",
            commandText(program, arguments).constData(), static_cast<long long>(m_budgetMs));
        return {};
    }
    return m_runner.run(program, arguments);
}

} // namespace tockel
