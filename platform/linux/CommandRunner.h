// Runs a desktop's settings tool: a program with its argument list, never through a shell.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>

namespace tockel {

class CommandRunner
{
public:
    struct Result
    {
        bool ok = false; // started, ended by itself in time, exit code 0
        QByteArray output; // standard output (as far as it came)
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const QString &program, const QStringList &arguments) = 0;
    // Ends a command that is running now and fails every later one; callable from any thread.
    virtual void cancel() { }
};

// Runs each command as a child process in a process group of its own and waits at most timeoutMs
// for it. A command that outlives its time, or is cancelled, is killed with its whole group, so
// nothing it started stays behind; whatever is left of its group when it ends is killed too.
class ProcessRunner final : public CommandRunner
{
public:
    explicit ProcessRunner(int timeoutMs = 3000);
    Result run(const QString &program, const QStringList &arguments) override;
    void cancel() override;

private:
    int m_timeoutMs;
    std::atomic<bool> m_cancelled { false };
};

// Hands commands on to another runner until a deadline; later commands fail at once. With the
// runner's own time-out per command, this bounds how long a batch of commands can take.
class DeadlineRunner final : public CommandRunner
{
public:
    DeadlineRunner(CommandRunner &runner, int budgetMs);
    Result run(const QString &program, const QStringList &arguments) override;
    void cancel() override { m_runner.cancel(); }

private:
    CommandRunner &m_runner;
    qint64 m_budgetMs;
    QElapsedTimer m_clock;
};

} // namespace tockel
