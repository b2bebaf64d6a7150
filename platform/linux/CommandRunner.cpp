#include "platform/linux/CommandRunner.h"

#include <QProcess>

namespace tockel {

ProcessRunner::ProcessRunner(int timeoutMs)
    : m_timeoutMs(timeoutMs)
{
}

CommandRunner::Result ProcessRunner::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(m_timeoutMs))
        return {};
    if (!process.waitForFinished(m_timeoutMs)) {
        // A settings tool that hangs (a desktop bus that does not answer) must not hold the
        // program up: end it and go on.
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    Result result;
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.output = process.readAllStandardOutput();
    return result;
}

} // namespace tockel
