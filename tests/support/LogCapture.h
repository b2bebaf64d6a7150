// Records the program's log lines (its tockel.* categories) while it lives, as "category: text",
// from any thread; every line still goes on to the handler before it.
#pragma once

#include <QMessageLogContext>
#include <QMutex>
#include <QStringList>

namespace tockel::test {

class LogCapture
{
public:
    LogCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(record);
        previous() = m_previous;
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList all() const
    {
        const QMutexLocker locker(&mutex());
        return lines();
    }
    // The lines of one category, their text alone.
    QStringList of(const char *category) const
    {
        QStringList out;
        const QString prefix = QString::fromLatin1(category) + QStringLiteral(": ");
        for (const QString &line : all()) {
            if (line.startsWith(prefix))
                out << line.mid(prefix.size());
        }
        return out;
    }

private:
    static QStringList &lines()
    {
        static QStringList recorded;
        return recorded;
    }
    static QMutex &mutex()
    {
        static QMutex lock;
        return lock;
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (context.category && qstrncmp(context.category, "tockel.", 7) == 0) {
            const QMutexLocker locker(&mutex());
            lines() << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
        }
        if (previous())
            previous()(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace tockel::test
