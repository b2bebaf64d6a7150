// The base of every skinned window: a modal dialog with its skin data (bsSkinData1) and its
// skinned frame (bsBusinessSkinForm1), and the common way of choosing and loading the skin.
#pragma once

#include <QDialog>

class TbsSkinData;

class TSkinnedForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSkinnedForm(QWidget *parent = nullptr);

    // The widget that holds the window's controls, below the skinned caption bar. Place controls
    // on it with the window's client coordinates.
    QWidget *clientArea() const { return m_client; }
    // Sizes the window so that its client area is w x h pixels.
    void setClientSize(int w, int h);

    // Applying the skin: LoadSkinSettings on a new TCalendar, then bsSkinData1 loads SkinFile.
    void loadSkin();

    TbsSkinData *bsSkinData1 = nullptr;

private:
    QWidget *m_client = nullptr;
};
