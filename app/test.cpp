#include "test.h"

#include "Data.h"
#include "MediaPlayer.h"
#include "Seams.h"
#include "TheGlobal.h"

#include <QCoreApplication>
#include <QDir>

TForm1 *Form1 = nullptr;

QString executableFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Today Reminder"));
    setWindowFlag(Qt::FramelessWindowHint);
    resize(565, 545);

    MediaPlayer1 = tockel::seams().createPlayer();

    Timer1 = new tockel::TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setEnabled(false);
    Timer1->setInterval(600000);

    Timer2 = new tockel::TTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setEnabled(false);

    Timer3 = new tockel::TTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(60000);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    AppFolder = executableFolder();
    DataModule1->ADOConnection1.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + AppFolder
        + QStringLiteral("DB1.MDB;Persist Security Info=False"));
}
