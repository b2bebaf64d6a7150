// The about box: the program's picture, name, version and notice.
// Its opener creates it, runs it with exec() and deletes it afterwards (or keeps it on the stack).
#pragma once

#include "skin/SkinnedForm.h"

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public TSkinnedForm
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    void FormCreate();
    void bsSkinButton1Click();

    // The 32 x 32 picture of 16 colours shown in ProgramIcon.
    static QImage programPicture();

    QFrame *bsSkinPanel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Notice = nullptr;
    QPushButton *bsSkinButton1 = nullptr;
};
