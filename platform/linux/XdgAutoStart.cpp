#include "platform/linux/XdgAutoStart.h"

#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tockel {

namespace {

QString defaultFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

// Characters that force an argument into double quotes.
bool isReserved(QChar c)
{
    return QStringLiteral(" \t\n\"'\\><~|&;$*?#()`").contains(c) || c.unicode() < 0x20;
}

// Escapes of the string value type, applied after the quoting rule.
QString escapeStringValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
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

} // namespace

XdgAutoStart::XdgAutoStart()
    : m_folder(defaultFolder())
{
}

XdgAutoStart::XdgAutoStart(const QString &folder)
    : m_folder(folder)
{
}

QString XdgAutoStart::entryPath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

bool XdgAutoStart::openKey()
{
    if (!QDir().mkpath(m_folder))
        return false;
    const QFileInfo info(m_folder);
    return info.isDir() && info.isWritable();
}

bool XdgAutoStart::valueExists(const QString &name)
{
    return QFileInfo::exists(entryPath(name));
}

QString XdgAutoStart::execLine(const QString &programPath)
{
    QString arg = programPath;
    const bool hasPercent = arg.contains(QLatin1Char('%'));
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (const QChar c : arg)
        quote = quote || isReserved(c);
    if (quote) {
        QString quoted;
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        arg = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // Launchers do not all accept "%%" in the program itself, so env runs it as an argument.
    if (hasPercent)
        arg = QStringLiteral("env ") + arg;
    return escapeStringValue(arg);
}

void XdgAutoStart::writeValue(const QString &name, const QString &programPath)
{
    const QString path = entryPath(name);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n")
                             .arg(escapeStringValue(name), execLine(programPath));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void XdgAutoStart::deleteValue(const QString &name)
{
    QFile::remove(entryPath(name));
}

} // namespace tockel
