// Makes the running desktop program show a picture, centred, through the desktop's own settings
// tool. Every tool is run through a CommandRunner with an argument list.
#pragma once

#include <QString>
#include <QStringList>

namespace tockel {

class CommandRunner;

class DesktopShell
{
public:
    enum class Kind { None, Gnome, Cinnamon, Mate, Xfce, Plasma, Lxqt, Lxde, Sway };

    // The desktop named by an XDG_CURRENT_DESKTOP text (a ":"-separated list, first known name
    // wins); swaySocket tells that SWAYSOCK is set.
    static Kind kindOf(const QString &currentDesktop, bool swaySocket = false);
    // The desktop of this session, from the environment.
    static Kind current();
    // True when the XDG_CURRENT_DESKTOP text names a desktop that draws its own desktop window.
    static bool namesDesktopProgram(const QString &currentDesktop);

    explicit DesktopShell(CommandRunner &runner);

    // Shows the picture file on the desktop of the given kind; nothing for Kind::None. Failures of
    // the tools are not reported: the desktop then keeps what it showed.
    void setWallpaper(Kind kind, const QString &path);

    // A text as a GVariant string literal, the form gsettings reads its values in.
    static QString gvariantString(const QString &text);
    // A text as a JavaScript string literal.
    static QString scriptString(const QString &text);

private:
    void setGSettings(const QString &schema, const QString &optionsKey,
        const QStringList &pictureKeys, const QString &value);
    void setXfce(const QString &path);
    void setPlasma(const QString &path);
    void setPcmanfm(const QString &program, const QString &path);
    void setSway(const QString &path);

    CommandRunner &m_runner;
};

} // namespace tockel
