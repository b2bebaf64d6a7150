#include "SkinnedForm.h"

#include "CalendarClass.h"
#include "SkinData.h"

#include <QVBoxLayout>

TSkinnedForm::TSkinnedForm(QWidget *parent)
    : QDialog(parent)
{
    bsSkinData1 = new TbsSkinData(this);
    bsSkinData1->setObjectName(QStringLiteral("bsSkinData1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    layout->addWidget(m_client);
    connect(bsSkinData1, &TbsSkinData::changed, this,
            [this] { setStyleSheet(bsSkinData1->styleSheet()); });
}

void TSkinnedForm::setClientSize(int w, int h)
{
    m_client->setFixedSize(w, h);
    m_client->setMinimumSize(0, 0);
    m_client->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(w, h);
}

void TSkinnedForm::loadSkin()
{
    TCalendar calendar;
    calendar.LoadSkinSettings();
    bsSkinData1->LoadFromFile(calendar.SkinFile);
}
