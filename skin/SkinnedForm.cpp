/*
 * Builds a frameless dialog whose whole area is the skinned frame around the client widget. Each
 * change signal from the skin data restyles it in order: palette, style sheet, frame look, then
 * size. The requested client size is stored so the window can be refitted after each skin, because
 * a new frame changes its extent.
 */
#include "skin/SkinnedForm.h"

#include "platform/Modal.h"
#include "skin/BusinessSkinForm.h"
#include "skin/SkinData.h"

#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

TSkinnedForm::TSkinnedForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    tockel::makeModalBesideTray(this);
    bsSkinData1 = new TbsSkinData(this);
    bsSkinData1->setObjectName(QStringLiteral("bsSkinData1"));
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    bsBusinessSkinForm1 = new TbsBusinessSkinForm(this, m_client);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bsBusinessSkinForm1);

    connect(bsSkinData1, &TbsSkinData::changed, this, [this] { applySkin(); });
}

void TSkinnedForm::setClientSize(int w, int h)
{
    m_clientSize = QSize(w, h);
    m_client->setMinimumSize(w, h);
    fitToClient();
}

void TSkinnedForm::fitToClient()
{
    // No refit happens before a client size is set, while rolled up, or while maximised, so those
    // states keep their size.
    if (!m_clientSize.isValid() || bsBusinessSkinForm1->rolledUp() || isMaximized())
        return;
    // The layout is activated first so the frame is up to date before resizing. A 300x120 client
    // with an 8x30 frame extent gives a 308x150 window.
    layout()->activate();
    resize(m_clientSize + bsBusinessSkinForm1->frameExtent());
}

void TSkinnedForm::loadSkin(const QString &skinFile)
{
    bsSkinData1->LoadFromFile(skinFile);
}

void TSkinnedForm::applySkin()
{
    // Widgets of classes of their own paint no style sheet background unless asked to.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->objectName().startsWith(QLatin1String("bsSkinPanel"))
            || child->inherits("TbsSkinDBNavigator"))
            child->setAttribute(Qt::WA_StyledBackground);
    }
    // An empty skin restores the default palette instead of keeping the last skin's colours.
    setPalette(bsSkinData1->Empty() ? QPalette() : bsSkinData1->palette(QPalette()));
    setStyleSheet(bsSkinData1->styleSheet());
    bsBusinessSkinForm1->applyLook(*bsSkinData1);
    fitToClient();
}

void TSkinnedForm::showEvent(QShowEvent *event)
{
    // Only shows that the program causes are centred, and only until the window has been moved.
    if (m_centered && !event->spontaneous() && !testAttribute(Qt::WA_Moved)) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}
