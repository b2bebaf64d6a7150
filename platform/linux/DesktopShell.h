// Makes the running desktop program show a picture, centred, through the desktop's own settings
// tool. A desktop program is talked to only while it runs: its desktop window is there, or its bus
// name has an owner. Every tool is run through a CommandRunner with an argument list.
#pragma once

#include "platform/Monitors.h"

#include <QString>
#include <QStringList>

namespace tockel {

class CommandRunner;

class DesktopShell
{
public:
    enum class Kind { None, Gnome, Cinnamon, Mate, Xfce, Plasma, Lxqt, Lxde, Sway };

    // What the setter knows of the session it runs in.
    struct Session
    {
        QString currentDesktop; // XDG_CURRENT_DESKTOP
        bool swaySocket = false; // SWAYSOCK names a socket
        QStringList desktopWindowClasses; // WM_CLASS texts of the desktop windows
        QStringList outputs; // RandR output names
        int workspaces = 0; // the window manager's workspace count
        QString configHome; // the user's configuration folder
        QList<Monitor> monitors; // as the application sees them

        // This session, from the environment and the X display.
        static Session current();
    };

    // The desktop named by an XDG_CURRENT_DESKTOP text (a ":"-separated list, first known name
    // wins); swaySocket tells that SWAYSOCK is set.
    static Kind kindOf(const QString &currentDesktop, bool swaySocket = false);
    // The desktop whose program owns a desktop window of that WM_CLASS text.
    static Kind kindOfWindowClass(const QString &windowClass);
    // True when the XDG_CURRENT_DESKTOP text names a desktop that draws its own desktop window.
    static bool namesDesktopProgram(const QString &currentDesktop);

    explicit DesktopShell(CommandRunner &runner);

    // The desktop program that draws the background now: the one XDG_CURRENT_DESKTOP names when
    // it runs, else the one whose desktop window is there; Kind::None when no program draws it.
    Kind runningDesktop(const Session &session);

    // Shows the picture file on the running desktop. Desktops that take a picture per monitor show
    // a monitor's own file from monitorPictures where it has one; the others show path everywhere.
    // False when no desktop program draws the background. Failures of the tools are not reported:
    // the desktop then keeps what it showed.
    bool setWallpaper(const Session &session, const QString &path,
        const QList<MonitorPicture> &monitorPictures = {});

    // A text as a GVariant string literal, the form gsettings reads its values in.
    static QString gvariantString(const QString &text);
    // A text as a JavaScript string literal.
    static QString scriptString(const QString &text);

private:
    QStringList busNames();
    void setGSettings(const QString &schema, const QString &optionsKey,
        const QStringList &pictureKeys, const QString &value);
    void setXfce(
        const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures);
    void setPlasma(
        const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures);
    void setPcmanfm(const QString &path);
    void setPcmanfmQt(const Session &session, const QString &path);
    void setSway(const QString &path, const QList<MonitorPicture> &monitorPictures);
    // path, or a link of a plain name to it in the runtime folder; empty when neither can be had.
    static QString swayPath(const QString &path, const QString &link);
    // Beside each picture shown on a monitor of a whole scale N of 2 or more, "<name>@Nx.<suffix>"
    // linked to it.
    static void linkScaledNames(
        const Session &session, const QString &path, const QList<MonitorPicture> &monitorPictures);

    CommandRunner &m_runner;
};

} // namespace tockel
