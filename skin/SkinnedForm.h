// The base of every skinned window: a modal dialog with its skin data (bsSkinData1) and its
// skinned frame (bsBusinessSkinForm1), and the common way of choosing and loading the skin.
// A window sets its font before it loads its skin: once a style sheet is on the window, Qt no
// longer hands a new window font down to the controls.
#pragma once

#include <QDialog>

class TbsBusinessSkinForm;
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
    QSize clientSize() const { return m_clientSize; }

    // Applying the skin: bsSkinData1 loads the given skin file (the window asks TCalendar for it).
    void loadSkin(const QString &skinFile);

    // Centres the window on its screen each time it is shown, until it has been moved.
    void setCenteredOnScreen(bool centered) { m_centered = centered; }

    TbsSkinData *bsSkinData1 = nullptr;
    TbsBusinessSkinForm *bsBusinessSkinForm1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applySkin();
    void fitToClient();

    QWidget *m_client = nullptr;
    QSize m_clientSize;
    bool m_centered = false;
};
