// The skinned frame of a window: a caption bar of our own (system menu, caption, minimise,
// maximise, roll-up and close buttons) over the window's client area, with a border around both.
// The window itself is frameless; dragging the caption bar moves it.
#pragma once

#include <QFrame>
#include <QPoint>

class QLabel;
class QMenu;
class QToolButton;
class TbsSkinData;

class TbsBusinessSkinForm : public QFrame
{
    Q_OBJECT
public:
    // The caption buttons besides the close button, which every window has.
    enum BorderIcon { biSystemMenu = 0x1, biMinimize = 0x2, biMaximize = 0x4, biRollUp = 0x8 };
    Q_DECLARE_FLAGS(BorderIcons, BorderIcon)

    // Lays the frame out in the window, with the client widget below the caption bar.
    TbsBusinessSkinForm(QWidget *window, QWidget *client);

    // Takes the caption height, border width and glyph colour from the skin; an empty skin gives
    // the plain default frame.
    void applyLook(const TbsSkinData &skin);

    // All four by default; a message box shows the close button alone.
    void setBorderIcons(BorderIcons icons);
    BorderIcons borderIcons() const { return m_borderIcons; }

    // Roll-up folds the window to its caption bar; unfolding gives it back its height.
    bool rolledUp() const { return m_rolledUp; }
    void setRolledUp(bool rolledUp);

    // Extra size of the window around its client area.
    QSize frameExtent() const;
    int captionHeight() const { return m_captionHeight; }

    QWidget *captionBar() const { return m_captionBar; }
    QLabel *captionLabel() const { return m_caption; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSystemMenu();
    void updateGlyphs();
    void toggleMaximized();
    void closeWindow();

    QWidget *m_window = nullptr;
    QWidget *m_client = nullptr;
    QWidget *m_captionBar = nullptr;
    QLabel *m_caption = nullptr;
    QToolButton *m_systemButton = nullptr;
    QToolButton *m_minimizeButton = nullptr;
    QToolButton *m_maximizeButton = nullptr;
    QToolButton *m_rollUpButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QMenu *m_systemMenu = nullptr;
    QColor m_glyphColor;
    int m_captionHeight = 22;
    int m_borderWidth = 3;
    BorderIcons m_borderIcons = { biSystemMenu, biMinimize, biMaximize, biRollUp };
    bool m_rolledUp = false;
    int m_unrolledHeight = 0;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TbsBusinessSkinForm::BorderIcons)
