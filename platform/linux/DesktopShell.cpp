#include "platform/linux/DesktopShell.h"

#include "platform/Log.h"
#include "platform/linux/CommandRunner.h"
#include "platform/linux/X11Desktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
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

} // namespace

QStringList DesktopShell::busNamesOf(Kind kind)
{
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

namespace {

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

// How long our own background program shows a new picture on sway while sway starts its own,
// and how long it is given to draw before sway ends the one showing the old picture.
constexpr int SwayOverlaySeconds = 3;
constexpr unsigned long SwayOverlayDrawMs = 400;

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

// The other spelling of the same file: "/./" before its name.
QString dottedSpelling(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("./") + path;
    return path.left(slash) + QStringLiteral("/./") + path.mid(slash + 1);
}

// True when a stored value holds the dotted spelling of the file.
bool holdsDotted(const QString &stored, const QString &dottedValue)
{
    const int at = dottedValue.lastIndexOf(QStringLiteral("/./"));
    return at >= 0 && stored.contains(dottedValue.mid(at));
}

} // namespace

QString DesktopShell::nextSpelling(
    const QString &stored, const QString &plain, const QString &dotted)
{
    return holdsDotted(stored, dotted) ? plain : dotted;
}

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
    if (kind == Kind::None) {
        writeNamedStore(session, path);
        return false;
    }
    if (writeStore(kind, session, path, monitorPictures))
        return true;
    switch (kind) {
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
    default:
        return false;
    }
}

void DesktopShell::storeForLaterStart(const Session &session, const QString &path)
{
    if (runningDesktop(session) == Kind::None)
        writeNamedStore(session, path);
}

void DesktopShell::writeNamedStore(const Session &session, const QString &path)
{
    // Desktops whose setting lives in a store of its own get it even before their drawing
    // program runs: the program shows it when it starts.
    const Kind named = kindOf(session.currentDesktop, session.swaySocket);
    if (named == Kind::Lxqt)
        savePcmanfmQt(session, path);
    else
        writeStore(named, session, path);
}

bool DesktopShell::writeStore(Kind kind, const Session &session, const QString &path,
    const QList<MonitorPicture> &monitorPictures)
{
    const QString dotted = dottedSpelling(path);
    switch (kind) {
    case Kind::Gnome:
        setGSettings(QStringLiteral("org.gnome.desktop.background"),
            QStringLiteral("picture-options"),
            { QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark") }, fileUri(path),
            fileUri(dotted));
        return true;
    case Kind::Cinnamon:
        setGSettings(QStringLiteral("org.cinnamon.desktop.background"),
            QStringLiteral("picture-options"), { QStringLiteral("picture-uri") }, fileUri(path),
            fileUri(dotted));
        return true;
    case Kind::Mate:
        setGSettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-options"),
            { QStringLiteral("picture-filename") }, path, dotted);
        return true;
    case Kind::Xfce:
        setXfce(session, path, monitorPictures);
        return true;
    default:
        return false;
    }
}

void DesktopShell::setGSettings(const QString &schema, const QString &optionsKey,
    const QStringList &pictureKeys, const QString &value, const QString &dottedValue)
{
    // Only keys this desktop's schema has are set: older versions lack some (picture-uri-dark).
    const CommandRunner::Result listed
        = m_runner.run(Gsettings, { QStringLiteral("list-keys"), schema });
    if (!listed.ok)
        return;
    QSet<QString> keys;
    for (const QByteArray &line : listed.output.split('\n'))
        keys.insert(QString::fromUtf8(line.trimmed()));
    auto get = [&](const QString &key) {
        return QString::fromUtf8(
            m_runner.run(Gsettings, { QStringLiteral("get"), schema, key }).output.trimmed());
    };

    const QString centred = QStringLiteral("'centered'");
    if (keys.contains(optionsKey) && get(optionsKey) != centred)
        m_runner.run(Gsettings, { QStringLiteral("set"), schema, optionsKey, centred });
    for (const QString &key : pictureKeys) {
        if (!keys.contains(key))
            continue;
        // The path is the same at every change: it goes in the spelling the key does not hold,
        // so that the desktop sees a change and goes straight to the new picture.
        m_runner.run(Gsettings,
            { QStringLiteral("set"), schema, key,
                gvariantString(nextSpelling(get(key), value, dottedValue)) });
    }
}

void DesktopShell::setXfce(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    // Every property with its value, one a line: the name, spaces, the value. A profile that
    // has never had a desktop has no channel yet, and the listing fails: the properties are made.
    const CommandRunner::Result listed = m_runner.run(XfconfQuery,
        { QStringLiteral("-c"), XfceChannel, QStringLiteral("-l"), QStringLiteral("-v") });
    const QString suffix = QStringLiteral("/last-image");
    QStringList images;
    QHash<QString, QString> values;
    for (const QByteArray &line : listed.output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        const int gap = text.indexOf(QLatin1Char(' '));
        const QString property = gap < 0 ? text.trimmed() : text.left(gap);
        values.insert(property, gap < 0 ? QString() : text.mid(gap).trimmed());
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

    const QString dotted = dottedSpelling(path);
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
        if (values.value(style) != QStringLiteral("1"))
            m_runner.run(XfconfQuery,
                { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), style,
                    QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("int"),
                    QStringLiteral("-s"), QStringLiteral("1") });
        // The spelling the property does not hold, so that the same path counts as a change
        // with no empty picture in between.
        m_runner.run(XfconfQuery,
            { QStringLiteral("-c"), XfceChannel, QStringLiteral("-p"), image, QStringLiteral("-n"),
                QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"),
                nextSpelling(values.value(image), shown, dottedSpelling(shown)) });
    }
}

void DesktopShell::setPlasma(
    const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    // Plasma's image wallpaper reloads when its Image entry changes, so it gets the spelling it
    // does not hold. FillMode 6 is "centred, at the picture's own size": at its size in scaled
    // units on a scaled screen, unless an "@2x" file beside it is there to be loaded instead.
    linkScaledNames(session, path, monitorPictures);
    QString script;
    if (monitorPictures.isEmpty()) {
        script = QStringLiteral(
            "var all = desktops();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "    var d = all[i];\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
            "    d.writeConfig(\"FillMode\", 6);\n"
            "    d.writeConfig(\"Image\", d.readConfig(\"Image\") == %2 ? %1 : %2);\n"
            "}\n")
                     .arg(scriptString(fileUri(path)), scriptString(fileUri(dottedSpelling(path))));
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
            "    var slash = image.lastIndexOf(\"/\");\n"
            "    var dotted = image.substring(0, slash) + \"/.\" + image.substring(slash);\n"
            "    d.wallpaperPlugin = \"org.kde.image\";\n"
            "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
            "    d.writeConfig(\"FillMode\", 6);\n"
            "    d.writeConfig(\"Image\", d.readConfig(\"Image\") == dotted ? image : dotted);\n"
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
    const QString other = dottedSpelling(path);
    QString shown = path;
    for (const QString &file : pcmanfmQtSettingsFiles(session.configHome)) {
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
    // this spelling is the one shown. On a new profile that file is made only now.
    QDeadlineTimer deadline(1000);
    for (;;) {
        bool saved = false;
        for (const QString &file : pcmanfmQtSettingsFiles(session.configHome)) {
            const QByteArray text = readAll(file);
            if (desktopSetting(text, "Wallpaper") != shown)
                continue;
            saved = true;
            centreSavedMode(file, text);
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

void DesktopShell::centreSavedMode(const QString &file, const QByteArray &text)
{
    if (desktopSetting(text, "WallpaperMode") == QStringLiteral("center"))
        return;
    QByteArray out;
    bool inDesktop = false;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inDesktop = line == "[Desktop]";
        out += inDesktop && line.startsWith("WallpaperMode=") ? "WallpaperMode=center" : raw;
        out += '\n';
    }
    out.chop(1);
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly) || save.write(out) != out.size() || !save.commit())
        qCWarning(lcDesktop, "pcmanfm-qt's mode cannot be made centred in %s: %s",
            qUtf8Printable(file), qUtf8Printable(save.errorString()));
}

void DesktopShell::savePcmanfmQt(const Session &session, const QString &path)
{
    // pcmanfm-qt reads its settings when it starts: with the picture and the centred mode saved,
    // it shows the picture and keeps the mode when it saves them again. The LXQt session starts it
    // with the "lxqt" profile.
    QStringList files = pcmanfmQtSettingsFiles(session.configHome);
    if (files.isEmpty()) {
        const QString folder = session.configHome + QStringLiteral("/pcmanfm-qt/lxqt");
        if (!QDir().mkpath(folder)) {
            qCWarning(lcDesktop, "pcmanfm-qt's settings folder %s cannot be made",
                qUtf8Printable(folder));
            return;
        }
        files << folder + QStringLiteral("/settings.conf");
    }
    for (const QString &file : files) {
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Desktop"));
        settings.setValue(QStringLiteral("Wallpaper"), path);
        settings.setValue(QStringLiteral("WallpaperMode"), QStringLiteral("center"));
        settings.endGroup();
        settings.sync();
        if (settings.status() != QSettings::NoError)
            qCWarning(
                lcDesktop, "pcmanfm-qt's settings %s cannot be written", qUtf8Printable(file));
    }
}

void DesktopShell::desktopProgramEnded(const Session &session, const QString &path)
{
    // pcmanfm-qt saves its settings as it ends, with the mode it read at its start: a profile
    // that showed this picture gets its centred mode back.
    const QString dotted = dottedSpelling(path);
    for (const QString &file : pcmanfmQtSettingsFiles(session.configHome)) {
        const QByteArray text = readAll(file);
        const QString saved = desktopSetting(text, "Wallpaper");
        if (saved == path || saved == dotted)
            centreSavedMode(file, text);
    }
}

void DesktopShell::setSway(const QString &path, const QList<MonitorPicture> &monitorPictures)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString link = runtime + QStringLiteral("/tockel-wallpaper.bmp");
    const QString shown = swayPath(path, link);
    if (shown.isEmpty())
        return;
    // Each output's picture: the one for all, then the outputs with a bitmap of their own. The
    // margins are black, as on the other desktops, not swaybg's grey.
    QList<QStringList> outputs { { QStringLiteral("*"), shown } };
    for (const MonitorPicture &own : monitorPictures) {
        const QString file = swayPath(own.file, monitorPicturePath(link, own.monitor.size));
        if (!file.isEmpty() && isPlainForSway(own.monitor.name))
            outputs << QStringList { own.monitor.name, file };
    }
    // Every output command makes sway end its background program and then start it again, and
    // sway shows its own grey until the new one has drawn. A short-lived background program of
    // our own, in a session of its own so that it outlives the command, shows the new pictures
    // across that gap and ends by itself.
    QStringList overlay { QStringLiteral("--fork"), QStringLiteral("timeout"),
        QString::number(SwayOverlaySeconds), QStringLiteral("swaybg") };
    for (const QStringList &output : outputs)
        overlay << QStringLiteral("-o") << output[0] << QStringLiteral("-i") << output[1]
                << QStringLiteral("-m") << QStringLiteral("center") << QStringLiteral("-c")
                << QStringLiteral("#000000");
    if (m_runner.run(QStringLiteral("setsid"), overlay).ok)
        QThread::msleep(SwayOverlayDrawMs);
    for (const QStringList &output : outputs)
        m_runner.run(QStringLiteral("swaymsg"),
            { QStringLiteral("output"), output[0], QStringLiteral("bg"), output[1],
                QStringLiteral("center"), QStringLiteral("#000000") });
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
