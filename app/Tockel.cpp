// The program entry: one copy per session, then the data module and the hidden main window.
#include "app/test.h"
#include "core/Data.h"
#include "platform/Clock.h"
#include "platform/LeftoverFiles.h"
#include "platform/LocalPath.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "platform/linux/DesktopValues.h"
#include "platform/linux/GstMediaPlayer.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/QtMessageBoxes.h"
#include "platform/linux/XdgAutoStart.h"
#include "skin/SkinMessage.h"

#include <QApplication>
#include <QFile>

int main(int argc, char **argv)
{
    // A second start in the same session and on the same display ends here, silently.
    tockel::InstanceLock instanceLock(QStringLiteral("irgendwaseinmaliges"));
    if (instanceLock.heldElsewhere())
        return 0;

    // Command-line arguments are not read, not even Qt's own.
    int qtArgc = 1;
    char *qtArgv[] = { argv[0], nullptr };
    (void)argc;
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tockel"));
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
    tockel::Seams &seams = tockel::seams();
    seams.clock = &clock;
    seams.messages = &messages;
    seams.autoStart = &autoStart;
    seams.desktop = &desktop;
    seams.createPlayer = [] { return std::make_unique<tockel::GstMediaPlayer>(); };

    TDataModule1 dataModule;
    DataModule1 = &dataModule;

    TForm1 form;
    Form1 = &form;
    tockel::guarded([&] { form.FormCreate(); });

    // "exit" chosen inside the start-up list ended the nested loops before the main one began.
    const int rc = form.exiting() ? 0 : app.exec();
    Form1 = nullptr;
    DataModule1 = nullptr;
    return rc;
}
