// The program entry: one copy per session, then the data module and the hidden main window.
#include "app/test.h"
#include "core/Data.h"
#include "platform/Clock.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "platform/linux/GstMediaPlayer.h"
#include "platform/linux/InstanceLock.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/QtMessageBoxes.h"
#include "platform/linux/XdgAutoStart.h"
#include "skin/SkinMessage.h"

#include <QApplication>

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

    tockel::SystemClock clock;
    tockel::QtMessageBoxes messages;
    messages.skinnedBox
        = [](const tockel::MessageRequest &request) { return showSkinnedMessage(request); };
    tockel::XdgAutoStart autoStart;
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
