#include "platform/linux/XdgAutoStart.h"

#include "platform/Error.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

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

// One argument of an Exec value: "%" doubled, and in double quotes with `"`, backtick, `$` and
// `\` escaped when it holds a reserved character.
QString quoteArgument(const QString &text)
{
    QString arg = text;
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || isReserved(c);
    if (!quote)
        return arg;
    QString quoted;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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
    if (QDir().mkpath(m_folder)) {
        const QFileInfo info(m_folder);
        if (info.isDir() && info.isWritable())
            return true;
    }
    qCWarning(lcDesktop, "the autostart folder %s cannot be written", qUtf8Printable(m_folder));
    return false;
}

bool XdgAutoStart::valueExists(const QString &name)
{
    return QFileInfo::exists(entryPath(name));
}

QString XdgAutoStart::execLine(const QString &programPath)
{
    QStringList args;
    const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? programPath.left(slash) : QStringLiteral("/");
    const QString name = programPath.mid(slash + 1);
    if (!programPath.contains(QLatin1Char('%'))) {
        args << programPath;
    } else if (!programPath.contains(QLatin1Char('='))) {
        // Launchers do not all accept "%%" in the program itself, so env runs it as an argument.
        args << QStringLiteral("env") << programPath;
    } else if (slash >= 0 && !name.contains(QLatin1Char('='))) {
        // env takes an argument holding "=" for a variable to set: it is given only the folder
        // (an option's value, never read as one) and the name, which holds none.
        args << QStringLiteral("env") << QStringLiteral("-C") << folder
             << QStringLiteral("./") + name;
    } else {
        // Both characters in the file name itself: the shell runs it by its exact path.
        args << QStringLiteral("sh") << QStringLiteral("-c") << QStringLiteral("exec \"$0\"")
             << programPath;
    }
    QStringList quotedArgs;
    for (const QString &arg : std::as_const(args))
        quotedArgs << quoteArgument(arg);
    return escapeStringValue(quotedArgs.join(QLatin1Char(' ')));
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
    QFile entry(entryPath(name));
    if (!entry.remove() && entry.exists())
        qCWarning(lcDesktop, "the autostart entry %s cannot be removed: %s",
            qUtf8Printable(entry.fileName()), qUtf8Printable(entry.errorString()));
}

} // namespace tockel
