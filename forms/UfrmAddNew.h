// TFormAddNew: the modal dialog in which the user composes one reminder of one of the five kinds
// and stores it. It stays open after each addition, with its text fields emptied, and frees itself
// when closed.
#pragma once

#include "skin/SkinnedForm.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TMediaPlayerControl;

class TFormAddNew : public TSkinnedForm
{
    Q_OBJECT
public:
    explicit TFormAddNew(QWidget *parent = nullptr);
    ~TFormAddNew() override;

    // Handlers, each run through the standard error box.
    void FormCreate();
    void FormShow();
    void FormClose();
    void bsSkinButton1Click();
    void bsSkinButton2Click();
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();

    // Joins the date of one editor and the time text of another into DateTimePicker8; throws
    // tockel::Error when the text gives no valid time of day.
    void MergeDateTime(QDateEdit *dateEditor, QLineEdit *timeEditor);

    // The index of the chosen frequency, -1 when none is chosen.
    int frequencyIndex() const;

    QFrame *bsSkinPanel1 = nullptr;
    QFrame *bsSkinPanel2 = nullptr;
    QLabel *bsSkinStdLabel1 = nullptr;
    QLineEdit *bsSkinEdit1 = nullptr;
    QLabel *bsSkinStdLabel2 = nullptr;
    QPlainTextEdit *bsSkinMemo21 = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *RadioGroup1Items = nullptr;
    QLabel *bsSkinStdLabel3 = nullptr;
    QLineEdit *LabeledEditRmdVoice = nullptr;
    QToolButton *bsSkinSpeedButton1 = nullptr;
    TMediaPlayerControl *MediaPlayer1 = nullptr;
    QLabel *bsSkinStdLabel4 = nullptr;
    QLineEdit *LabeledEditRmdPic = nullptr;
    QToolButton *bsSkinSpeedButton2 = nullptr;
    QLabel *Image1 = nullptr;
    QDateTimeEdit *DateTimePicker8 = nullptr;
    QPushButton *bsSkinButton1 = nullptr;
    QPushButton *bsSkinButton2 = nullptr;

    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *DateTimePicker2 = nullptr;
    QLineEdit *DateTimePicker7 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *DateTimePicker3 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QLineEdit *DateTimePicker4 = nullptr;
    QDateEdit *DateTimePicker5 = nullptr;
    QLineEdit *DateTimePicker6 = nullptr;

    static const QString SoundFilter;
    static const QString PictureFilter;

protected:
    // The two file pickers (OpenDialog1, OpenPictureDialog1), opening in folder: the chosen file's
    // full path, or the empty text when the user cancelled.
    virtual QString OpenDialog1Execute(const QString &folder);
    virtual QString OpenPictureDialog1Execute(const QString &folder);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes the dialog.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void arrangeTabOrder();
    void keepPlainLook();
    // The skinned message box with OK alone.
    void showSkinnedMessage(const QString &text, bool warning);
};

// The dialog while it is open; empty otherwise.
extern TFormAddNew *FormAddNew;
