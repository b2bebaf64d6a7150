// The program entry: the command line, one copy per session (a later start hands its command to
// that copy), then the data module and the hidden main window.
#include "app/CommandLine.h"
#include "app/Commands.h"
#include "app/Icons.h"
#include "app/test.h"
#include "core/Data.h"
#include "platform/Clock.h"
#include "platform/LeftoverFiles.h"
#include "platform/LocalPath.h"
#include "platform/Log.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "platform/VersionNote.h"
#include "platform/linux/CommandChannel.h"
#include "platform/linux/DBusNotifications.h"
#include "platform/linux/DesktopValues.h"
#include "platform/linux/ExitSignals.h"
#include "platform/linux/GstMediaPlayer.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/LinuxTrayHost.h"
#include "platform/linux/QtMessageBoxes.h"
#include "platform/linux/XdgAutoStart.h"
#include "skin/SkinMessage.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

// How long a start waits for the running copy to take its command.
constexpr int HandOverMs = 10000;
// How long the program waits for a tray host before it says how to reach it without one.
constexpr int TrayWaitMs = 15000;

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// --help, --version and a wrong argument are answered without starting.
int answer(const tockel::CommandLine &line, const QString &programName, char *argv0)
{
    switch (line.kind) {
    case tockel::CommandLine::Kind::Help:
        print(stdout, tockel::usageText(programName));
        return 0;
    case tockel::CommandLine::Kind::Version: {
        int qtArgc = 1;
        char *qtArgv[] = { argv0, nullptr };
        QCoreApplication core(qtArgc, qtArgv);
        print(stdout,
            QStringLiteral("Tockel %1\n")
                .arg(tockel::versionTextOf(QCoreApplication::applicationFilePath())));
        return 0;
    }
    default:
        print(stderr,
            QStringLiteral("%1: %2\n").arg(programName, line.error)
                + tockel::usageLines(programName)
                + QStringLiteral("Try '%1 --help' for more.\n").arg(programName));
        return 2;
    }
}

// Gives the command to the copy that runs on this display; 0 once it took it.
int handOver(
    const QString &channelPath, tockel::Command command, const QString &programName, char *argv0)
{
    int qtArgc = 1;
    char *qtArgv[] = { argv0, nullptr };
    QCoreApplication core(qtArgc, qtArgv);
    if (tockel::CommandChannel::send(channelPath, tockel::commandWord(command), HandOverMs))
        return 0;
    print(
        stderr, QStringLiteral("%1: the running copy did not take the command\n").arg(programName));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The megabyte buffers of a wallpaper change are mapped on their own and go back to the
    // system when freed. glibc's sliding threshold would put them in the rendering thread's heap,
    // whose free top malloc_trim leaves in place; one heap for every thread keeps fewer half-empty.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    ::mallopt(M_ARENA_MAX, 1);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString programName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const tockel::CommandLine line = tockel::parseCommandLine(arguments);
    if (line.kind != tockel::CommandLine::Kind::Run)
        return answer(line, programName, argv[0]);

    // A second start in the same session and on the same display ends here: silently without a
    // command, else once the running copy took the command.
    tockel::InstanceLock instanceLock(QStringLiteral("irgendwaseinmaliges"));
    const QString channelPath = tockel::CommandChannel::pathBesideLock(instanceLock.path());
    if (instanceLock.heldElsewhere()) {
        if (line.command == tockel::Command::None)
            return 0;
        return handOver(channelPath, line.command, programName, argv[0]);
    }
    // Nothing runs, so there is nothing to end.
    if (line.command == tockel::Command::Exit)
        return 0;
    // From here on a signal to end waits for the event loop, which ends the program as "exit".
    tockel::ExitSignals::install();

    // Qt reads none of the arguments.
    int qtArgc = 1;
    char *qtArgv[] = { argv[0], nullptr };
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tockel"));
    // The installed desktop entry's name, so that desktops match the windows to its icon. A copied
    // application folder has no entry: its windows then name the program itself, not a raw id.
    const QString appId = QStringLiteral("org.tockel.Tockel");
    QGuiApplication::setDesktopFileName(QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                            appId + QStringLiteral(".desktop"))
                                            .isEmpty()
            ? QStringLiteral("Tockel")
            : appId);
    QApplication::setQuitOnLastWindowClosed(false);
    // The skins are drawn over Fusion, the same look on every desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));

    // A folder whose name is not valid UTF-8 reaches Qt with its odd bytes replaced; the files of
    // the program's own folder are opened by its real bytes.
    const QString folder = executableFolder();
    const QByteArray folderBytes = tockel::executableFolderBytes();
    if (!folderBytes.isEmpty() && QFile::encodeName(folder) != folderBytes)
        tockel::registerFolderBytes(folder, folderBytes);

    // Temporaries that a save cut short by a kill left behind.
    tockel::XdgAutoStart autoStart;
    const QStringList saved
        = { folder + QStringLiteral("tmp.bmp"), folder + QStringLiteral("cfg.ini"),
              tockel::DesktopValues::defaultFile(), autoStart.entryPath(QStringLiteral("Tockel")) };
    for (const QString &file : saved)
        tockel::removeLeftoverSaveFiles(file);

    tockel::SystemClock clock;
    tockel::QtMessageBoxes messages;
    messages.skinnedBox
        = [](const tockel::MessageRequest &request) { return showSkinnedMessage(request); };
    tockel::LinuxDesktop desktop;
    tockel::LinuxTrayHost trayHost;
    // The installed icon by its name; where it is not installed, the drawn one goes along. Looking
    // it up reads the icon theme's index, so it waits for the first notification.
    const QString iconName = QStringLiteral("org.tockel.Tockel");
    tockel::DBusNotifications notifications(iconName, iconName, [iconName] {
        return QIcon::hasThemeIcon(iconName) ? QImage() : applicationIcon().pixmap(48).toImage();
    });
    // A click on a reminder's notification brings its box to the front.
    QObject::connect(&notifications, &tockel::Notifications::activated, &notifications,
        [&messages] { messages.bringToFront(); });
    tockel::Seams &seams = tockel::seams();
    seams.clock = &clock;
    seams.messages = &messages;
    seams.autoStart = &autoStart;
    seams.desktop = &desktop;
    seams.trayHost = &trayHost;
    seams.notifications = &notifications;
    seams.createPlayer = [] { return std::make_unique<tockel::GstMediaPlayer>(); };

    // Without a lock only this user controls, a second copy could raise every reminder again.
    if (instanceLock.failed()) {
        const QString text
            = QStringLiteral("Tockel does not start: it finds no private folder to make sure that "
                             "only one copy runs (%1).")
                  .arg(instanceLock.problem());
        qCWarning(tockel::lcCommand, "%s", qUtf8Printable(text));
        tockel::showMessage(text);
        return 1;
    }

    TDataModule1 dataModule;
    DataModule1 = &dataModule;

    TForm1 form;
    Form1 = &form;

    // Commands from later starts; taken from the start on, done once the window is created.
    tockel::CommandChannel channel(channelPath, tockel::commandWords());
    QObject::connect(&channel, &tockel::CommandChannel::received, &form,
        [&form](const QString &word) { tockel::runCommand(form, tockel::commandFromWord(word)); });
    // A channel that cannot listen says why in the log; the program runs on without it.
    channel.listen();
    tockel::ExitSignals exitSignals;
    QObject::connect(&exitSignals, &tockel::ExitSignals::received, &form,
        [&form] { tockel::runCommand(form, tockel::Command::Exit); });
    tockel::noteMissingTray(&form, TrayWaitMs, programName);

    form.setStartWorkAfterIcon(true);
    tockel::guarded([&] { form.FormCreate(); });
    // This start's own command, after the start-up sequence (or inside today's list, when the
    // start-up opens it).
    if (line.command != tockel::Command::None)
        form.runAfterStartUp(
            [&form, command = line.command] { tockel::runCommand(form, command); });

    // "exit" chosen inside the start-up list ended the nested loops before the main one began.
    const int rc = form.exiting() ? 0 : app.exec();
    Form1 = nullptr;
    DataModule1 = nullptr;
    return rc;
}
