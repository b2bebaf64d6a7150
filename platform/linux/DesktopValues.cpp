#include "platform/linux/DesktopValues.h"

#include "platform/Error.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace tockel {

namespace {

const QString Section = QStringLiteral("Control Panel\\Desktop");

QString escaped(const QString &value)
{
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

} // namespace

DesktopValues::DesktopValues()
    : m_file(defaultFile())
{
}

DesktopValues::DesktopValues(const QString &file)
    : m_file(file)
{
}

QString DesktopValues::defaultFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Tockel/desktop.ini");
}

void DesktopValues::write(const QString &name, const QString &value)
{
    const Error failure(QStringLiteral("Failed to set data for '%1'").arg(name));
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath()))
        throw failure;
    try {
        TIniFile(m_file).WriteString(Section, name, escaped(value));
    } catch (const Error &) {
        throw failure;
    }
}

QString DesktopValues::read(const QString &name) const
{
    return unescaped(TIniFile(m_file).ReadString(Section, name, QString()));
}

} // namespace tockel
