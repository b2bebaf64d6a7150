// The anchor of the start-up and memory figures: the least a Qt tray program does, an icon in the
// tray and an event loop.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    QSystemTrayIcon icon { QIcon(pixmap) };
    icon.show();
    return app.exec();
}
