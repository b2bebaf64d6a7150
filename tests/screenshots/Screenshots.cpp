// Renders skinned windows to PNG files: for each skin named on the command line, the options
// dialog, the about box, a skinned message box and a window with the other skinned controls.
#include "app/TheGlobal.h"
#include "forms/FormSkin.h"
#include "forms/UfrmAbout.h"
#include "forms/UfrmOptions.h"
#include "skin/SkinData.h"
#include "skin/SkinMessage.h"
#include "skin/SkinNames.h"
#include "skin/SkinnedForm.h"
#include "tests/support/Fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

void save(QWidget *window, const QString &path)
{
    window->show();
    QApplication::processEvents();
    if (!window->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A window with the controls the other dialogs use: page control, grid, memo, radio group,
// splitter, edits and buttons.
void renderControls(const QString &path)
{
    TSkinnedForm form;
    form.setWindowTitle(QStringLiteral("Skinned controls"));
    form.setClientSize(460, 300);
    QWidget *client = form.clientArea();
    auto *tabs = new QTabWidget(client);
    tabs->setGeometry(8, 8, 444, 250);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("Once"));
    tabs->addTab(new QWidget, QStringLiteral("Daily"));
    tabs->addTab(new QWidget, QStringLiteral("Weekly"));
    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->setGeometry(4, 4, 280, 212);
    auto *model = new QStandardItemModel(6, 3, &form);
    model->setHorizontalHeaderLabels(
        { QStringLiteral("Title"), QStringLiteral("Time"), QStringLiteral("Task") });
    for (int row = 0; row < 6; ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("Reminder %1").arg(row + 1)));
        model->setItem(row, 1, new QStandardItem(QStringLiteral("%1:30").arg(8 + row)));
        model->setItem(row, 2, new QStandardItem(QStringLiteral("Call the office")));
    }
    auto *grid = new QTableView(splitter);
    grid->setModel(model);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->selectRow(1);
    auto *memo = new QPlainTextEdit(splitter);
    memo->setPlainText(QStringLiteral("Bring the documents.\nSecond line of the memo."));
    auto *group = new QGroupBox(QStringLiteral("Week day"), page);
    group->setGeometry(292, 4, 140, 110);
    for (int i = 0; i < 3; ++i) {
        auto *radio
            = new QRadioButton(QStringList { QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday") }[i],
                group);
        radio->setGeometry(10, 22 + i * 26, 120, 22);
        radio->setChecked(i == 0);
    }
    auto *edit = new QLineEdit(QStringLiteral("Edit text"), page);
    edit->setGeometry(292, 124, 140, 22);
    auto *combo = new QComboBox(page);
    combo->addItems({ QStringLiteral("Combo box"), QStringLiteral("Second") });
    combo->setGeometry(292, 154, 140, 22);
    auto *check = new QCheckBox(QStringLiteral("Check box"), page);
    check->setGeometry(292, 184, 140, 22);
    check->setChecked(true);
    auto *button = new QPushButton(QStringLiteral("&Button"), client);
    button->setGeometry(8, 268, 75, 25);
    auto *disabled = new QPushButton(QStringLiteral("Disabled"), client);
    disabled->setGeometry(92, 268, 75, 25);
    disabled->setEnabled(false);
    auto *label = new QLabel(QStringLiteral("A label on the window"), client);
    label->setGeometry(180, 272, 260, 18);
    form.loadSkin(skinFileFromSettings());
    save(&form, path);
}

void renderMessage(const QString &skinFile, const QString &path)
{
    QTimer::singleShot(0, [path] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        save(box, path);
        static_cast<QDialog *>(box)->accept();
    });
    showSkinnedMessage({ QStringLiteral("Lunch with Anna\r\nAt the usual place, bring the book."),
        tockel::MessageIcon::Information, true, skinFile });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tockel_screenshots DIR [SKIN...] [--all]\n");
        return 2;
    }
    const QString out = QDir(args.takeFirst()).absolutePath();
    QDir().mkpath(out);
    QStringList skins;
    for (const QString &arg : args)
        skins << (arg == QLatin1String("--all") ? skinNames() : QStringList { arg });
    if (skins.isEmpty())
        skins = { QStringLiteral("Autumn"), QStringLiteral("WinXPBlue"), QStringLiteral("Techno") };

    tockel::test::FakeSeams seams;
    QTemporaryDir folder;
    AppFolder = folder.path() + QLatin1Char('/');
    QDir(QStringLiteral(TOCKEL_SKINS_DIR)).exists() || (std::fprintf(stderr, "no skins\n"), 0);
    QDir().mkpath(AppFolder + QStringLiteral("WallPaper"));
    for (const QString &name : skinNames()) {
        QDir().mkpath(AppFolder + QStringLiteral("skins/") + name);
        QFile::copy(QStringLiteral(TOCKEL_SKINS_DIR "/") + name + QStringLiteral("/skin.ini"),
            AppFolder + QStringLiteral("skins/") + name + QStringLiteral("/skin.ini"));
    }

    for (const QString &skin : skins) {
        QFile cfg(AppFolder + QStringLiteral("cfg.ini"));
        if (!cfg.open(QIODevice::WriteOnly))
            return 1;
        cfg.write("[Skin]\nSkin=" + skin.toUtf8() + "\n[WallPaper]\nWheel Interval=600\n");
        cfg.close();
        const QString base = out + QLatin1Char('/') + skin;
        {
            TFormOptions options(nullptr);
            save(&options, base + QStringLiteral("-options.png"));
        }
        {
            TAboutBox about;
            save(&about, base + QStringLiteral("-about.png"));
        }
        renderControls(base + QStringLiteral("-controls.png"));
        renderMessage(AppFolder + QStringLiteral("skins/") + skin + QStringLiteral("/skin.ini"),
            base + QStringLiteral("-message.png"));
        std::printf("%s\n", qPrintable(base));
    }
    AppFolder.clear();
    return 0;
}
