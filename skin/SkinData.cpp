#include "SkinData.h"

TbsSkinData::TbsSkinData(QObject *parent)
    : QObject(parent)
{
}

void TbsSkinData::LoadFromFile(const QString &path)
{
    m_fileName = path;
    m_styleSheet.clear();
    m_empty = true;
    Q_EMIT changed();
}
