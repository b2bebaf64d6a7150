#include "platform/linux/XdgAutoStart.h"

#include "platform/Error.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"
#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace tockel {

namespace {

QString defaultFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QByteArray dataHome()
{
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.startsWith('/'))
        return data;
    const QByteArray home = qgetenv("HOME");
    return home.startsWith('/') ? home + QByteArrayLiteral("/.local/share") : QByteArray();
}

bool roundTrips(const QByteArray &path)
{
    return QFile::encodeName(QFile::decodeName(path)) == path;
}

// The real bytes of programPath: this executable's own when the text names it, else the path with
// the program's folder by its real bytes.
QByteArray programBytes(const QString &programPath)
{
    const QByteArray self = executableBytes();
    if (!self.isEmpty() && QFile::decodeName(self) == programPath)
        return self;
    return localFileName(programPath);
}

QByteArray linkTarget(const QByteArray &link)
{
    QByteArray target(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(qsizetype(n));
    return target;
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
    , m_linkFolder(defaultLinkFolder())
{
}

XdgAutoStart::XdgAutoStart(const QString &folder, const QByteArray &linkFolder)
    : m_folder(folder)
    , m_linkFolder(linkFolder)
{
}

QByteArray XdgAutoStart::defaultLinkFolder()
{
    const QByteArray data = dataHome();
    return data.isEmpty() ? QByteArray() : data + QByteArrayLiteral("/tockel");
}

QByteArray XdgAutoStart::linkPath(const QString &name) const
{
    return m_linkFolder + '/' + QFile::encodeName(name);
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

QString XdgAutoStart::linkTo(const QString &name, const QByteArray &program)
{
    const auto refuse = [&](const QString &why) {
        return Error(
            QStringLiteral("Failed to set data for '%1': the program's path %2 cannot be "
                           "written in a desktop entry, and no link to it can be made (%3)")
                .arg(name, QFile::decodeName(program), why));
    };
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        throw refuse(QStringLiteral("the name '%1' is not a plain file name").arg(name));
    const qsizetype slash = m_linkFolder.lastIndexOf('/');
    QString why;
    if (slash <= 0
        || makePrivateFolder(m_linkFolder.left(slash), m_linkFolder.mid(slash + 1), &why).isEmpty())
        throw refuse(why.isEmpty() ? QStringLiteral("no data folder") : why);
    const QByteArray link = linkPath(name);
    if (linkTarget(link) != program) {
        // Made under another name and moved into place, so the entry never names a half-made
        // link; only a link (or nothing) is replaced.
        struct stat info;
        if (::lstat(link.constData(), &info) == 0 && !S_ISLNK(info.st_mode))
            throw refuse(QStringLiteral("%1 is not a link").arg(QFile::decodeName(link)));
        const QByteArray fresh = link + QByteArrayLiteral(".new");
        ::unlink(fresh.constData());
        if (::symlink(program.constData(), fresh.constData()) != 0)
            throw refuse(systemFailure(fresh));
        if (::rename(fresh.constData(), link.constData()) != 0) {
            const QString failed = systemFailure(link);
            ::unlink(fresh.constData());
            throw refuse(failed);
        }
    }
    // Read back: the entry is written only for a link that names exactly this program.
    struct stat info;
    if (linkTarget(link) != program || ::lstat(link.constData(), &info) != 0
        || info.st_uid != ::geteuid())
        throw refuse(QStringLiteral("%1 does not point at it").arg(QFile::decodeName(link)));
    return QFile::decodeName(link);
}

void XdgAutoStart::writeValue(const QString &name, const QString &programPath)
{
    const QByteArray program = programBytes(programPath);
    const QString exact = roundTrips(program) ? QFile::decodeName(program) : linkTo(name, program);
    const QString path = entryPath(name);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n")
                             .arg(escapeStringValue(name), execLine(exact));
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
    // The link made for the entry goes with it; anything else there stays.
    if (name.contains(QLatin1Char('/')) || m_linkFolder.isEmpty())
        return;
    const QByteArray link = linkPath(name);
    struct stat info;
    if (::lstat(link.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        ::unlink(link.constData());
}

} // namespace tockel
