#include "platform/linux/DesktopShell.h"

#include "platform/Log.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/X11Desktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>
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

// The bus names a desktop's program owns while it runs (for desktops drawn without a window).
QStringList busNamesOf(DesktopShell::Kind kind)
{
    using Kind = DesktopShell::Kind;
    switch (kind) {
    case Kind::Gnome:
        return { QStringLiteral("org.gnome.Shell"), QStringLiteral("org.gnome.Flashback") };
    case Kind::Cinnamon:
        return { QStringLiteral("org.Cinnamon") };
    case Kind::Plasma:
        return { QStringLiteral("org.kde.plasmashell") };
    case Kind::Xfce:
        return { QStringLiteral("org.xfce.xfdesktop") };
    default:
        return {};
    }
}

// pcmanfm-qt's saved settings, one file per profile.
QStringList pcmanfmQtSettingsFiles(const QString &configHome)
{
    QStringList files;
    const QDir folder(configHome + QStringLiteral("/pcmanfm-qt"));
    for (const QString &profile : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString file = folder.filePath(profile + QStringLiteral("/settings.conf"));
        if (QFileInfo(file).isFile())
            files << file;
    }
    return files;
}

// The value of a key of the [Desktop] group in a pcmanfm-qt settings file; a null text when absent.
QString desktopSetting(const QByteArray &text, const QByteArray &key)
{
    bool inDesktop = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inDesktop = line == "[Desktop]";
        else if (inDesktop && line.startsWith(QByteArray(key + "=")))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

QByteArray readAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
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

DesktopShell::Kind DesktopShell::kindOfWindowClass(const QString &windowClass)
{
    const QString name = windowClass.toLower();
    if (name == QStringLiteral("xfdesktop"))
        return Kind::Xfce;
    if (name == QStringLiteral("pcmanfm-qt"))
        return Kind::Lxqt;
    if (name == QStringLiteral("pcmanfm"))
        return Kind::Lxde;
    if (name == QStringLiteral("caja"))
        return Kind::Mate;
    if (name == QStringLiteral("nemo-desktop"))
        return Kind::Cinnamon;
    if (name == QStringLiteral("plasmashell"))
        return Kind::Plasma;
    if (name == QStringLiteral("gnome-flashback") || name == QStringLiteral("nautilus"))
        return Kind::Gnome;
    return Kind::None;
}

DesktopShell::Session DesktopShell::Session::current()
{
    Session session;
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const QString sway = qEnvironmentVariable("SWAYSOCK");
    session.swaySocket = !sway.isEmpty() && QFileInfo::exists(sway);
    session.desktopWindowClasses = x11::desktopWindowClasses();
    session.outputs = x11::outputNames();
    session.workspaces = x11::workspaceCount();
    session.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(session.configHome))
        session.configHome = QDir::homePath() + QStringLiteral("/.config");
    return session;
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

QStringList DesktopShell::busNames()
{
    const CommandRunner::Result listed = m_runner.run(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.ListNames") });
    QStringList names;
    if (!listed.ok)
        return names;
    // The reply lists one name a line: string "org.example.Name"
    for (const QByteArray &raw : listed.output.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("string \"") && line.endsWith('"') && line.size() > 9)
            names << QString::fromUtf8(line.mid(8, line.size() - 9));
    }
    return names;
}

DesktopShell::Kind DesktopShell::runningDesktop(const Session &session)
{
    const Kind named = kindOf(session.currentDesktop, session.swaySocket);
    // Sway draws its background itself; its socket is there while it runs.
    if (named == Kind::Sway)
        return session.swaySocket ? Kind::Sway : Kind::None;
    Kind byWindow = Kind::None;
    for (const QString &windowClass : session.desktopWindowClasses) {
        const Kind kind = kindOfWindowClass(windowClass);
        if (kind != Kind::None && kind == named)
            return named;
        if (byWindow == Kind::None)
            byWindow = kind;
    }
    if (named != Kind::None && !busNamesOf(named).isEmpty() && byWindow == Kind::None) {
        const QStringList owned = busNames();
        for (const QString &name : busNamesOf(named)) {
            if (owned.contains(name))
                return named;
        }
    }
    return byWindow;
}

bool DesktopShell::setWallpaper(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    const Kind kind = runningDesktop(session);
    switch (kind) {
    case Kind::None:
        return false;
    case Kind::Gnome:
        setGSettings(QStringLiteral("org.gnome.desktop.background"),
            QStringLiteral("picture-options"),
            { QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark") }, fileUri(path));
        return true;
    case Kind::Cinnamon:
        setGSettings(QStringLiteral("org.cinnamon.desktop.background"),
            QStringLiteral("picture-options"), { QStringLiteral("picture-uri") }, fileUri(path));
        return true;
    case Kind::Mate:
        setGSettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-options"),
            { QStringLiteral("picture-filename") }, path);
        return true;
    case Kind::Xfce:
        setXfce(session, path, monitorPictures);
        return true;
    case Kind::Plasma:
        setPlasma(session, path, monitorPictures);
        return true;
    case Kind::Lxqt:
        setPcmanfmQt(session, path);
        return true;
    case Kind::Lxde:
        setPcmanfm(path);
        return true;
    case Kind::Sway:
        setSway(path, monitorPictures);
        return true;
    }
    return false;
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

void DesktopShell::setXfce(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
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
    // xfdesktop reads one property per RandR output and workspace; those of a monitor it has not
    // shown yet are not listed.
    for (const QString &output : session.outputs) {
        for (int workspace = 0; workspace < qMax(1, session.workspaces); ++workspace) {
            const QString image = QStringLiteral("/backdrop/screen0/monitor%1/workspace%2")
                                      .arg(output)
                                      .arg(workspace)
                + suffix;
            if (!images.contains(image))
                images << image;
        }
    }
    if (images.isEmpty())
        images << QStringLiteral("/backdrop/screen0/monitor0/workspace0") + suffix;

    for (const QString &image : images) {
        const QString style
            = image.left(image.size() - suffix.size()) + QStringLiteral("/image-style");
        // "/backdrop/screen0/monitor<output>/workspace<N>/last-image" names the monitor's output.
        const QString monitor = image.section(QLatin1Char('/'), 3, 3);
        QString shown = path;
        for (const MonitorPicture &own : monitorPictures) {
            if (monitor == QStringLiteral("monitor") + own.monitor.name)
                shown = own.file;
        }
        m_runner.run(XfconfQuery,
            { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), style, QStringLiteral("-n"),
                QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"),
                QStringLiteral("1") });
        // An empty picture first, so that the same path counts as a change.
        for (const QString &value : { QString(), shown }) {
            m_runner.run(XfconfQuery,
                { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), image,
                    QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string"),
                    QStringLiteral("-s"), value });
        }
    }
}

void DesktopShell::setPlasma(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    // Plasma's image wallpaper reloads when its Image entry changes, so it is emptied first.
    // FillMode 6 is "centred, at the picture's own size": at its size in scaled units on a scaled
    // screen, unless an "@2x" file beside it is there to be loaded instead.
    linkScaledNames(session, path, monitorPictures);
    QString script;
    if (monitorPictures.isEmpty()) {
        script = QStringLiteral("var all = desktops();\n"
                                "for (var i = 0; i < all.length; i++) {\n"
                                "    var d = all[i];\n"
                                "    d.wallpaperPlugin = \"org.kde.image\";\n"
                                "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", "
                                "\"General\"];\n"
                                "    d.writeConfig(\"Image\", \"\");\n"
                                "    d.writeConfig(\"FillMode\", 6);\n"
                                "    d.writeConfig(\"Image\", %1);\n"
                                "}\n")
                     .arg(scriptString(fileUri(path)));
    } else {
        // Each screen's desktop gets the bitmap of its monitor, found by the screen's position.
        QStringList own;
        for (const MonitorPicture &picture : monitorPictures) {
            own << QStringLiteral("%1: %2").arg(
                scriptString(QStringLiteral("%1,%2")
                                 .arg(picture.monitor.geometry.x())
                                 .arg(picture.monitor.geometry.y())),
                scriptString(fileUri(picture.file)));
        }
        script = QStringLiteral(
            "var own = {%1};\n"
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    var g = d.screen >= 0 ? screenGeometry(d.screen) : null;\n"
            "    var image = (g && own[g.x + \",\" + g.y]) || %2;\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
            "    d.writeConfig(\"Image\", \"\");\n"
            "    d.writeConfig(\"FillMode\", 6);\n"
            "    d.writeConfig(\"Image\", image);\n"
            "}\n")
                     .arg(own.join(QStringLiteral(", ")), scriptString(fileUri(path)));
    }
    m_runner.run(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--dest=org.kde.plasmashell"),
            QStringLiteral("--type=method_call"), QStringLiteral("/PlasmaShell"),
            QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
            QStringLiteral("string:") + script });
}

void DesktopShell::setPcmanfm(const QString &path)
{
    // pcmanfm loads the picture again at every call, and saves the mode it is given.
    m_runner.run(QStringLiteral("pcmanfm"),
        { QStringLiteral("--set-wallpaper=") + path, QStringLiteral("--wallpaper-mode=center") });
}

void DesktopShell::setPcmanfmQt(const Session &session, const QString &path)
{
    // pcmanfm-qt ignores a path it already shows, and never saves a mode given on its command
    // line. The path goes in one of two spellings, the one it has not saved, so that it loads the
    // picture again whatever mode it has saved; then its saved mode is made centred.
    const QFileInfo info(path);
    const QString other = info.path() + QStringLiteral("/./") + info.fileName();
    const QStringList files = pcmanfmQtSettingsFiles(session.configHome);
    QString shown = path;
    for (const QString &file : files) {
        if (desktopSetting(readAll(file), "Wallpaper") == path)
            shown = other;
    }
    if (!m_runner
             .run(QStringLiteral("pcmanfm-qt"),
                 { QStringLiteral("--set-wallpaper=") + shown,
                     QStringLiteral("--wallpaper-mode=center") })
             .ok)
        return;
    // The running pcmanfm-qt saves its settings right after the change; the profile that saved
    // this spelling is the one shown.
    QDeadlineTimer deadline(1000);
    for (;;) {
        bool saved = false;
        for (const QString &file : files) {
            const QByteArray text = readAll(file);
            if (desktopSetting(text, "Wallpaper") != shown)
                continue;
            saved = true;
            if (desktopSetting(text, "WallpaperMode") == QStringLiteral("center"))
                continue;
            QByteArray out;
            bool inDesktop = false;
            for (const QByteArray &raw : text.split('\n')) {
                const QByteArray line = raw.trimmed();
                if (line.startsWith('['))
                    inDesktop = line == "[Desktop]";
                out += inDesktop && line.startsWith("WallpaperMode=") ? "WallpaperMode=center"
                                                                      : raw;
                out += '\n';
            }
            out.chop(1);
            QSaveFile save(file);
            if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
                qCWarning(lcDesktop, "pcmanfm-qt's mode cannot be made centred in %s: %s",
                    qUtf8Printable(file), qUtf8Printable(save.errorString()));
        }
        if (saved)
            return;
        if (deadline.hasExpired()) {
            qCWarning(lcDesktop,
                "pcmanfm-qt saved no settings with the picture within 1 s; its mode stays as it "
                "was");
            return;
        }
        QThread::msleep(50);
    }
}

void DesktopShell::setSway(const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString link = runtime + QStringLiteral("/tockel-wallpaper.bmp");
    const QString shown = swayPath(path, link);
    if (shown.isEmpty())
        return;
    // Every output command makes sway start its background program again, which reads the file.
    // The margins are black, as on the other desktops, not swaybg's grey. The outputs with a
    // bitmap of their own get it after the one for all.
    m_runner.run(QStringLiteral("swaymsg"),
        { QStringLiteral("output"), QStringLiteral("*"), QStringLiteral("bg"), shown,
            QStringLiteral("center"), QStringLiteral("#000000") });
    for (const MonitorPicture &own : monitorPictures) {
        const QString file = swayPath(own.file, monitorPicturePath(link, own.monitor.size));
        if (file.isEmpty() || !isPlainForSway(own.monitor.name))
            continue;
        m_runner.run(QStringLiteral("swaymsg"),
            { QStringLiteral("output"), own.monitor.name, QStringLiteral("bg"), file,
                QStringLiteral("center"), QStringLiteral("#000000") });
    }
}

void DesktopShell::linkScaledNames(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    for (const Monitor &monitor : session.monitors) {
        const int width = monitor.geometry.width();
        if (width <= 0 || monitor.size.width() % width != 0 || monitor.size.width() / width < 2)
            continue;
        QString file = path;
        for (const MonitorPicture &own : monitorPictures) {
            if (own.monitor.name == monitor.name)
                file = own.file;
        }
        // Qt Quick loads "<name>@Nx.<suffix>" in place of a picture on a screen of scale N, as
        // N pixels of the picture a unit: the bitmap, already made for the device pixels, lands
        // 1:1 on them. A link to the name keeps it the current picture after every rendering.
        const QFileInfo info(file);
        const QString scaled = info.path() + QLatin1Char('/') + info.completeBaseName()
            + QStringLiteral("@%1x").arg(monitor.size.width() / width)
            + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
        const QFileInfo existing(scaled);
        if (existing.isSymLink() && existing.symLinkTarget() == info.absoluteFilePath())
            continue;
        QFile::remove(scaled);
        if (!QFile::link(info.absoluteFilePath(), scaled))
            qCWarning(lcDesktop, "the link %s for Plasma's scaled screen cannot be made",
                qUtf8Printable(scaled));
    }
}

QString DesktopShell::swayPath(const QString &path, const QString &link)
{
    if (isPlainForSway(path))
        return path;
    // Hand sway a link of a plain name in the runtime folder instead.
    if (qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty() || !isPlainForSway(link)) {
        qCWarning(lcDesktop,
            "sway cannot be given %s, and there is no plain runtime folder for a link to it",
            qUtf8Printable(path));
        return {};
    }
    QFile::remove(link);
    QFile target(QFileInfo(path).absoluteFilePath());
    if (!target.link(link)) {
        qCWarning(lcDesktop, "sway cannot be given %s: the link %s cannot be made: %s",
            qUtf8Printable(path), qUtf8Printable(link), qUtf8Printable(target.errorString()));
        return {};
    }
    return link;
}

} // namespace tockel
