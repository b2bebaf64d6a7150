// Runs a desktop's settings tool: a program with its argument list, never through a shell.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tockel {

class CommandRunner
{
public:
    struct Result
    {
        bool ok = false; // started, ended by itself in time, exit code 0
        QByteArray output; // standard output
    };

    virtual ~CommandRunner() = default;
    virtual Result run(const QString &program, const QStringList &arguments) = 0;
};

// Runs each command as a child process and waits for it, at most timeoutMs to start and to end.
class ProcessRunner final : public CommandRunner
{
public:
    explicit ProcessRunner(int timeoutMs = 5000);
    Result run(const QString &program, const QStringList &arguments) override;

private:
    int m_timeoutMs;
};

} // namespace tockel
