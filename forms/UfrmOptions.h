// The options dialog: autorun, the wallpaper rotation interval, the wallpaper folder, the skin
// and whether reminders also go to the desktop's notifications.
// Its opener creates it, runs it with exec() and deletes it afterwards (or keeps it on the stack).
#pragma once

#include "skin/SkinnedForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TbsSkinCalcEdit;

namespace tockel {
class TTimer;
}

class TFormOptions : public TSkinnedForm
{
    Q_OBJECT
public:
    // timer2 is the main window's rotation timer, which OK gives the new interval; may be null.
    explicit TFormOptions(tockel::TTimer *timer2, QWidget *parent = nullptr);
    ~TFormOptions() override;

    void FormCreate();
    void bsSkinSpeedButton1Click();
    void bsSkinButton1Click();
    void bsSkinButton2Click();

    // Asks the user for a folder, opening in start; an empty answer means cancelled.
    // Replaceable, so that the folder button can be driven without a real file dialog.
    std::function<QString(QWidget *parent, const QString &title, const QString &start)>
        chooseFolder;

    QFrame *bsSkinPanel1 = nullptr;
    QFrame *bsSkinPanel2 = nullptr;
    QCheckBox *CheckBoxAutoRun = nullptr;
    QLabel *bsSkinStdLabel1 = nullptr;
    TbsSkinCalcEdit *bsSkinCalcEdit1 = nullptr;
    QLabel *bsSkinStdLabel2 = nullptr;
    QLabel *bsSkinStdLabel3 = nullptr;
    QLineEdit *bsSkinEditDskPicLocation = nullptr;
    QToolButton *bsSkinSpeedButton1 = nullptr;
    QLabel *bsSkinStdLabel4 = nullptr;
    QComboBox *bsSkinComboBox1 = nullptr;
    QCheckBox *CheckBoxNotifications = nullptr;
    QPushButton *bsSkinButton1 = nullptr;
    QPushButton *bsSkinButton2 = nullptr;

private:
    tockel::TTimer *m_timer2 = nullptr;
};

// The open options dialog, if any.
extern TFormOptions *FormOptions;
