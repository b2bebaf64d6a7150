#include "platform/linux/DesktopShell.h"

#include "platform/linux/CommandRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace tockel {

namespace {

const QString Gsettings = QStringLiteral("gsettings");
const QString XfconfQuery = QStringLiteral("xfconf-query");
const QString XfceChannel = QStringLiteral("xfce4-desktop");

DesktopShell::Kind kindOfName(QString name)
{
    using Kind = DesktopShell::Kind;
    name = name.trimmed().toLower();
    if (name.startsWith(QStringLiteral("x-")))
        name = name.mid(2);
    if (name == QStringLiteral("gnome") || name == QStringLiteral("unity")
        || name == QStringLiteral("budgie"))
        return Kind::Gnome;
    if (name == QStringLiteral("cinnamon"))
        return Kind::Cinnamon;
    if (name == QStringLiteral("mate"))
        return Kind::Mate;
    if (name == QStringLiteral("xfce"))
        return Kind::Xfce;
    if (name == QStringLiteral("kde"))
        return Kind::Plasma;
    if (name == QStringLiteral("lxqt"))
        return Kind::Lxqt;
    if (name == QStringLiteral("lxde"))
        return Kind::Lxde;
    if (name == QStringLiteral("sway"))
        return Kind::Sway;
    return Kind::None;
}

QString fileUri(const QString &path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

// Sway joins its arguments into one command line and expands the picture's path like a shell
// word: only a path of plain characters can be handed to it as it stands.
bool isPlainForSway(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QChar c : path) {
        if (!c.isLetterOrNumber() && !QStringLiteral("/._+-@%=").contains(c))
            return false;
    }
    return true;
}

} // namespace

DesktopShell::Kind DesktopShell::kindOf(const QString &currentDesktop, bool swaySocket)
{
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        const Kind kind = kindOfName(name);
        if (kind != Kind::None)
            return kind;
    }
    return swaySocket ? Kind::Sway : Kind::None;
}

DesktopShell::Kind DesktopShell::current()
{
    return kindOf(
        qEnvironmentVariable("XDG_CURRENT_DESKTOP"), qEnvironmentVariableIsSet("SWAYSOCK"));
}

bool DesktopShell::namesDesktopProgram(const QString &currentDesktop)
{
    const Kind kind = kindOf(currentDesktop);
    return kind != Kind::None && kind != Kind::Sway;
}

DesktopShell::DesktopShell(CommandRunner &runner)
    : m_runner(runner)
{
}

QString DesktopShell::gvariantString(const QString &text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('\'');
}

QString DesktopShell::scriptString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + QString(c);
        else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

void DesktopShell::setWallpaper(Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Gnome:
        setGSettings(QStringLiteral("org.gnome.desktop.background"),
            QStringLiteral("picture-options"),
            { QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark") }, fileUri(path));
        return;
    case Kind::Cinnamon:
        setGSettings(QStringLiteral("org.cinnamon.desktop.background"),
            QStringLiteral("picture-options"), { QStringLiteral("picture-uri") }, fileUri(path));
        return;
    case Kind::Mate:
        setGSettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-options"),
            { QStringLiteral("picture-filename") }, path);
        return;
    case Kind::Xfce:
        setXfce(path);
        return;
    case Kind::Plasma:
        setPlasma(path);
        return;
    case Kind::Lxqt:
        setPcmanfm(QStringLiteral("pcmanfm-qt"), path);
        return;
    case Kind::Lxde:
        setPcmanfm(QStringLiteral("pcmanfm"), path);
        return;
    case Kind::Sway:
        setSway(path);
        return;
    }
}

void DesktopShell::setGSettings(const QString &schema, const QString &optionsKey,
    const QStringList &pictureKeys, const QString &value)
{
    // Only keys this desktop's schema has are set: older versions lack some (picture-uri-dark).
    const CommandRunner::Result listed
        = m_runner.run(Gsettings, { QStringLiteral("list-keys"), schema });
    if (!listed.ok)
        return;
    QSet<QString> keys;
    for (const QByteArray &line : listed.output.split('\n'))
        keys.insert(QString::fromUtf8(line.trimmed()));

    if (keys.contains(optionsKey))
        m_runner.run(
            Gsettings, { QStringLiteral("set"), schema, optionsKey, QStringLiteral("'centered'") });
    for (const QString &key : pictureKeys) {
        if (!keys.contains(key))
            continue;
        // The path is the same at every change: resetting the key first makes the desktop see a
        // change and load the picture again.
        m_runner.run(Gsettings, { QStringLiteral("reset"), schema, key });
        m_runner.run(Gsettings, { QStringLiteral("set"), schema, key, gvariantString(value) });
    }
}

void DesktopShell::setXfce(const QString &path)
{
    const CommandRunner::Result listed
        = m_runner.run(XfconfQuery, { QStringLiteral("-c"), XfceChannel, QStringLiteral("-l") });
    if (!listed.ok)
        return;
    const QString suffix = QStringLiteral("/last-image");
    QStringList images;
    for (const QByteArray &line : listed.output.split('\n')) {
        const QString property = QString::fromUtf8(line.trimmed());
        if (property.startsWith(QStringLiteral("/backdrop/")) && property.endsWith(suffix))
            images << property;
    }
    // A desktop that has never had a picture set lists none yet.
    if (images.isEmpty())
        images << QStringLiteral("/backdrop/screen0/monitor0/workspace0") + suffix;

    for (const QString &image : images) {
        const QString style
            = image.left(image.size() - suffix.size()) + QStringLiteral("/image-style");
        m_runner.run(XfconfQuery,
            { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), style, QStringLiteral("-n"),
                QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                QStringLiteral("1") });
        // An empty picture first, so that the same path counts as a change.
        for (const QString &value : { QString(), path }) {
            m_runner.run(XfconfQuery,
                { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), image,
                    QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                    QStringLiteral("-s"), value });
        }
    }
}

void DesktopShell::setPlasma(const QString &path)
{
    // Plasma's image wallpaper reloads when its Image entry changes, so it is emptied first.
    // FillMode 6 is "centred, at the picture's own size".
    const QString script = QStringLiteral(
        "var all = desktops();\n"
        "for (var i = 0; i < all.length; i++) {\n"
        "    var d = all[i];\n"
        "    d.wallpaperPlugin = \"org.kde.image\";\n"
        "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
        "    d.writeConfig(\"Image\", \"\");\n"
        "    d.writeConfig(\"FillMode\", 6);\n"
        "    d.writeConfig(\"Image\", %1);\n"
        "}\n")
                               .arg(scriptString(fileUri(path)));
    m_runner.run(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--dest=org.kde.plasmashell"),
            QStringLiteral("--type=method_call"), QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
            QStringLiteral("string:") + script });
}

void DesktopShell::setPcmanfm(const QString &program, const QString &path)
{
    // pcmanfm ignores a picture it already shows; a change of mode makes it draw anew.
    m_runner.run(program, { QStringLiteral("--wallpaper-mode=color") });
    m_runner.run(program,
        { QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=center") });
}

void DesktopShell::setSway(const QString &path)
{
    QString shown = path;
    if (!isPlainForSway(shown)) {
        // Hand sway a link of a plain name in the runtime folder instead.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        shown = runtime + QStringLiteral("/tockel-wallpaper.bmp");
        if (runtime.isEmpty() || !isPlainForSway(shown))
            return;
        QFile::remove(shown);
        if (!QFile::link(QFileInfo(path).absoluteFilePath(), shown))
            return;
    }
    // Every output command makes sway start its background program again, which reads the file.
    m_runner.run(QStringLiteral("swaymsg"),
        { QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), shown,
            QStringLiteral("center") });
}

} // namespace tockel
